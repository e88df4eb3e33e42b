#include "AppUI/Glyph/GlyphLayerView.h"

#include "AppUI/Support/AnimationTimeline.h"
#include "AppUI/Support/Look.h"
#include "Drawing/Symbols.h"

#include <QEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <vector>

namespace ruvo {
namespace {

// One pass of a box blur over an 8-bit alpha plane, along rows or columns.
void boxBlur(std::vector<float>& plane, int width, int height, int radius, bool alongRows) {
    if (radius <= 0) return;
    std::vector<float> line(std::max(width, height));
    int lines = alongRows ? height : width;
    int length = alongRows ? width : height;
    auto at = [&](int lineIndex, int i) -> float& {
        return alongRows ? plane[lineIndex * width + i] : plane[i * width + lineIndex];
    };
    float scale = 1.0f / float(2 * radius + 1);
    for (int l = 0; l < lines; ++l) {
        float sum = 0;
        for (int i = -radius; i <= radius; ++i) sum += (i >= 0 && i < length) ? at(l, i) : 0.0f;
        for (int i = 0; i < length; ++i) {
            line[i] = sum * scale;
            int out = i - radius;
            int in = i + radius + 1;
            if (out >= 0) sum -= at(l, out);
            if (in < length) sum += at(l, in);
        }
        for (int i = 0; i < length; ++i) at(l, i) = line[i];
    }
}

// The image's shape, grown by `margin` pixels on each side, blurred like a shadow of `radius`
// points, in `colour`.
QImage shadowOf(const QImage& source, const QColor& colour, double radiusPixels, int margin) {
    int width = source.width() + 2 * margin;
    int height = source.height() + 2 * margin;
    std::vector<float> alpha(std::size_t(width) * height, 0.0f);
    QImage argb = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < argb.height(); ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x) alpha[(y + margin) * width + x + margin] = float(qAlpha(row[x]));
    }
    // Three box passes approach a Gaussian whose standard deviation is half the shadow radius.
    double sigma = radiusPixels / 2;
    int box = std::max(1, int(std::lround((std::sqrt(4 * sigma * sigma + 1) - 1) / 2)));
    for (int pass = 0; pass < 3; ++pass) {
        boxBlur(alpha, width, height, box, true);
        boxBlur(alpha, width, height, box, false);
    }
    QImage result(width, height, QImage::Format_ARGB32_Premultiplied);
    QColor base = colour;
    base.setAlpha(255);
    for (int y = 0; y < height; ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(result.scanLine(y));
        for (int x = 0; x < width; ++x) {
            int a = std::clamp(int(alpha[y * width + x] + 0.5f), 0, 255);
            row[x] = qPremultiply(qRgba(base.red(), base.green(), base.blue(), a));
        }
    }
    result.setDevicePixelRatio(source.devicePixelRatio());
    return result;
}

std::string describe(const GlyphImage& image, const QColor& colour) {
    std::ostringstream text;
    text << image.symbol << '|' << image.size << '|' << image.variableValue.value_or(-1) << '|' << image.wavesOnly
         << '|' << colour.rgba();
    return text.str();
}

} // namespace

GlyphLayerView::GlyphLayerView(AnimationTimeline& timeline, QWidget* parent)
    : QWidget(parent), timeline_(timeline),
      model_([&timeline] { return timeline.now(); }, [&timeline] { return timeline.random(); }) {
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

GlyphLayerView::~GlyphLayerView() {
    if (wantsFrames_) timeline_.releaseFrames(this);
}

void GlyphLayerView::setConfiguration(const Configuration& configuration) {
    auto changes = model_.apply(configuration);
    if (!changes.applied) return;
    if (changes.redrawn) glows_.clear();
    update();
    updateFrameRequest();
}

void GlyphLayerView::updateFrameRequest() {
    bool wants = isVisible() && model_.isAnimating();
    if (wants == wantsFrames_) return;
    wantsFrames_ = wants;
    if (wants) {
        frameConnection_ = connect(&timeline_, &AnimationTimeline::frame, this, qOverload<>(&QWidget::update));
        timeline_.requestFrames(this);
    } else {
        disconnect(frameConnection_);
        timeline_.releaseFrames(this);
    }
}

QColor GlyphLayerView::colour(const GlyphImage& image) const {
    if (image.dimmed) return Look::withOpacity(Look::secondary(palette()), 0.5);
    return Look::tint(image.tint, palette());
}

QImage GlyphLayerView::render(const GlyphImage& image, double pixelRatio) const {
    return Symbols::image(image.symbol, image.size, colour(image), pixelRatio,
                          Symbols::Variant{Symbols::Weight::medium, image.variableValue, image.wavesOnly});
}

const QImage& GlyphLayerView::glow(const GlyphImage& image, double pixelRatio) {
    QColor shadowColour = Look::tint(image.tint, palette()); // the tint, also when dimmed
    auto key = std::make_pair(describe(image, shadowColour), pixelRatio);
    auto found = glows_.find(key);
    if (found != glows_.end()) return found->second;
    QImage shape = render(image, pixelRatio);
    QImage result;
    if (!shape.isNull()) {
        double radius = GlyphLayerModel::shadowRadius * pixelRatio;
        result = shadowOf(shape, shadowColour, radius, int(std::ceil(radius * 1.5)));
    }
    return glows_.emplace(key, std::move(result)).first->second;
}

void GlyphLayerView::drawContents(QPainter& painter, const GlyphLayerContents& contents, double fade, double opacity,
                                  double pixelRatio) {
    if (opacity <= 0.001 || !contents.current) return;
    QImage current = render(*contents.current, pixelRatio);
    QImage shown = current;
    if (contents.previous && fade < 1) {
        // A cross-fade: each pixel passes linearly from the old image to the new one.
        QImage previous = contents.previous ? render(*contents.previous, pixelRatio) : QImage();
        QSize pixels = current.isNull() ? previous.size() : current.size();
        if (!previous.isNull()) pixels = pixels.expandedTo(previous.size());
        QImage blend(pixels, QImage::Format_ARGB32_Premultiplied);
        blend.fill(Qt::transparent);
        blend.setDevicePixelRatio(pixelRatio);
        QPainter mixer(&blend);
        if (!previous.isNull()) {
            mixer.setOpacity(1 - fade);
            mixer.drawImage(QPointF(0, 0), previous);
        }
        if (!current.isNull()) {
            mixer.setCompositionMode(QPainter::CompositionMode_Plus);
            mixer.setOpacity(fade);
            mixer.drawImage(QPointF(0, 0), current);
        }
        mixer.end();
        shown = blend;
    }
    if (shown.isNull()) return;
    QSizeF side = shown.deviceIndependentSize();
    QPointF centre = QRectF(rect()).center();
    painter.save();
    painter.setOpacity(painter.opacity() * opacity);
    painter.drawImage(QPointF(centre.x() - side.width() / 2, centre.y() - side.height() / 2), shown);
    painter.restore();
}

void GlyphLayerView::paintEvent(QPaintEvent*) {
    model_.purge();
    const auto& configuration = model_.configuration();
    if (configuration) {
        double t = model_.now();
        double pixelRatio = devicePixelRatioF();
        const AnimationLayer& container = model_.container();
        double opacity = container.presentation(LayerProperty::opacity, t);
        double lift = container.presentation(LayerProperty::translationY, t);
        double shadow = container.presentation(LayerProperty::shadowOpacity, t);

        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.setOpacity(std::clamp(opacity, 0.0, 1.0));
        painter.translate(0, -lift); // the lift is upwards

        QPointF centre = QRectF(rect()).center();
        auto drawGlow = [&](const GlyphLayerContents& contents, double layerOpacity) {
            double strength = shadow * layerOpacity;
            if (strength <= 0.001 || !contents.current) return;
            const QImage& image = glow(*contents.current, pixelRatio);
            if (image.isNull()) return;
            QSizeF side = image.deviceIndependentSize();
            painter.save();
            painter.setOpacity(painter.opacity() * strength);
            painter.drawImage(QPointF(centre.x() - side.width() / 2, centre.y() - side.height() / 2), image);
            painter.restore();
        };
        drawGlow(model_.symbolContents(), model_.symbolLayer().presentation(LayerProperty::opacity, t));
        for (int i = 0; i < 2; ++i)
            drawGlow(model_.waveContents(i), model_.waveLayer(i).presentation(LayerProperty::opacity, t));

        drawContents(painter, model_.symbolContents(), model_.symbolLayer().presentation(LayerProperty::contents, t),
                     model_.symbolLayer().presentation(LayerProperty::opacity, t), pixelRatio);
        for (int i = 0; i < 2; ++i)
            drawContents(painter, model_.waveContents(i), model_.waveLayer(i).presentation(LayerProperty::contents, t),
                         model_.waveLayer(i).presentation(LayerProperty::opacity, t), pixelRatio);
    }
    updateFrameRequest();
}

void GlyphLayerView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    updateFrameRequest();
}

void GlyphLayerView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    updateFrameRequest();
}

void GlyphLayerView::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange) {
        // Light and dark: the images are made again at once, without a cross-fade.
        model_.renderContents(false);
        glows_.clear();
        update();
    }
    QWidget::changeEvent(event);
}

} // namespace ruvo
