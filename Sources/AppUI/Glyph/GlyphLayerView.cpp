#include "AppUI/Glyph/GlyphLayerView.h"

#include "AppUI/Support/AnimationTimeline.h"
#include "AppUI/Support/Look.h"
#include "Drawing/Shadow.h"
#include "Drawing/Symbols.h"

#include <QEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <vector>

namespace ruvo {
namespace {

// A glyph shows at most three images at once, and two more while it cross-fades; more come only from
// changes of the screen's pixel ratio.
constexpr std::size_t cacheLimit = 12;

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
    if (changes.redrawn) {
        images_.clear();
        glows_.clear();
    }
    update();
    updateFrameRequest();
}

void GlyphLayerView::updateFrameRequest() {
    bool wants = isVisible() && model_.isAnimating();
    int rate = model_.configuration() ? GlyphLayerModel::framesPerSecond(*model_.configuration())
                                      : GlyphLayerModel::mostFramesPerSecond;
    if (wants == wantsFrames_ && (!wants || rate == framesPerSecond_)) return;
    framesPerSecond_ = rate;
    if (wants) {
        if (!wantsFrames_) {
            frameConnection_ = connect(&timeline_, &AnimationTimeline::frame, this, &GlyphLayerView::frame);
            nextFrameAt_ = 0;
        }
        wantsFrames_ = true;
        timeline_.requestFrames(this, framesPerSecond_);
    } else {
        wantsFrames_ = false;
        disconnect(frameConnection_);
        timeline_.releaseFrames(this);
    }
}

void GlyphLayerView::frame() {
    bool changed = !painted_ || *painted_ != presentationAt(model_.now());
    if (!model_.isAnimating()) {
        // Come to rest: one last paint where that differs, and no more frames.
        if (changed) update();
        updateFrameRequest();
        return;
    }
    // Faster ticks, asked for by other views, are not followed: frames are due on a grid of this glyph's own rate
    // (a little early still counts, as ticks come in whole milliseconds).
    double t = model_.now();
    double interval = 1.0 / framesPerSecond_;
    if (t < nextFrameAt_ - 0.004) return;
    nextFrameAt_ = std::max(nextFrameAt_ + interval, t - interval / 2);
    // Scrolled or folded out of sight, nothing is painted: coming back into sight repaints it anyway.
    if (changed && isInsideWindow()) update();
}

GlyphLayerView::Presentation GlyphLayerView::presentationAt(double t) const {
    // Opacities in steps of one 8-bit level, the lift in sixteenths of a point (an eighth of a pixel at twice the
    // pixel density).
    auto level = [](double value) { return int(std::lround(value * 255)); };
    const AnimationLayer& container = model_.container();
    return {level(container.presentation(LayerProperty::opacity, t)),
            int(std::lround(container.presentation(LayerProperty::translationY, t) * 16)),
            level(container.presentation(LayerProperty::shadowOpacity, t)),
            level(model_.symbolLayer().presentation(LayerProperty::opacity, t)),
            level(model_.symbolLayer().presentation(LayerProperty::contents, t)),
            level(model_.waveLayer(0).presentation(LayerProperty::opacity, t)),
            level(model_.waveLayer(0).presentation(LayerProperty::contents, t)),
            level(model_.waveLayer(1).presentation(LayerProperty::opacity, t)),
            level(model_.waveLayer(1).presentation(LayerProperty::contents, t))};
}

bool GlyphLayerView::isInsideWindow() const {
    // Whether some of it lies inside every ancestor, up to the window.
    QRect area = rect();
    for (const QWidget* widget = this; !widget->isWindow() && widget->parentWidget(); widget = widget->parentWidget()) {
        area.translate(widget->pos());
        area &= widget->parentWidget()->rect();
        if (area.isEmpty()) return false;
    }
    return true;
}

QColor GlyphLayerView::colour(const GlyphImage& image) const {
    if (image.dimmed) return Look::withOpacity(Look::secondary(palette()), 0.5);
    return Look::tint(image.tint, palette());
}

const QImage& GlyphLayerView::render(const GlyphImage& image, double pixelRatio) {
    QColor ink = colour(image);
    for (const auto& cached : images_)
        if (cached.image == image && cached.colour == ink.rgba() && cached.pixelRatio == pixelRatio)
            return cached.picture;
    if (images_.size() >= cacheLimit) images_.clear();
    QImage picture = Symbols::image(image.symbol, image.size, ink, pixelRatio,
                                    Symbols::Variant{Symbols::Weight::medium, image.variableValue, image.wavesOnly});
    return images_.emplace_back(CachedImage{image, ink.rgba(), pixelRatio, std::move(picture)}).picture;
}

const QImage& GlyphLayerView::glow(const GlyphImage& image, double pixelRatio) {
    QColor shadowColour = Look::tint(image.tint, palette()); // the tint, also when dimmed
    for (const auto& cached : glows_)
        if (cached.image == image && cached.colour == shadowColour.rgba() && cached.pixelRatio == pixelRatio)
            return cached.picture;
    if (glows_.size() >= cacheLimit) glows_.clear();
    QImage shape = render(image, pixelRatio);
    QImage result;
    if (!shape.isNull()) {
        double radius = GlyphLayerModel::shadowRadius * pixelRatio;
        result = Shadow::of(shape, shadowColour, radius, int(std::ceil(radius * 1.5)));
    }
    return glows_.emplace_back(CachedImage{image, shadowColour.rgba(), pixelRatio, std::move(result)}).picture;
}

void GlyphLayerView::drawContents(QPainter& painter, const GlyphLayerContents& contents, double fade, double opacity,
                                  double pixelRatio) {
    if (opacity <= 0.001 || !contents.current) return;
    QImage current = render(*contents.current, pixelRatio);
    QImage shown = current;
    if (contents.previous && fade < 1) {
        // A cross-fade: each pixel passes linearly from the old image to the new one.
        QImage previous = render(*contents.previous, pixelRatio);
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
    double t = model_.now();
    painted_ = presentationAt(t);
    if (configuration) {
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
        images_.clear();
        glows_.clear();
        update();
    }
    QWidget::changeEvent(event);
}

} // namespace ruvo
