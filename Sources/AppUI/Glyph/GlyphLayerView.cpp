#include "AppUI/Glyph/GlyphLayerView.h"

#include "AppUI/Support/AnimationTimeline.h"
#include "AppUI/Support/Look.h"
#include "Drawing/Shadow.h"
#include "Drawing/Symbols.h"

#include <QBackingStore>
#include <QEvent>
#include <QGraphicsEffect>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace ruvo {
namespace {

// A glyph shows at most three images at once, and two more while it cross-fades; more come only from
// changes of the screen's pixel ratio.
constexpr std::size_t cacheLimit = 12;

// The steps of a presentation, too small to see apart and few enough that glyphs of one look, each at its own point
// of its cycle, come back to the same few dozen frames: opacities in 64ths, the lift in 16ths of a point.
constexpr double levels = 64;
constexpr double liftSteps = 16;

double fraction(int level) { return level / levels; }

} // namespace

GlyphLayerView::GlyphLayerView(AnimationTimeline& timeline, QWidget* parent)
    : QWidget(parent), timeline_(timeline),
      model_([&timeline] { return timeline.now(); }, [&timeline] { return timeline.random(); }),
      frames_(GlyphFrameCache::shared()) {
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    frames_.enter();
}

GlyphLayerView::~GlyphLayerView() {
    if (wantsFrames_) timeline_.releaseFrames(this);
    frames_.leave();
}

void GlyphLayerView::setConfiguration(const Configuration& configuration) {
    auto changes = model_.apply(configuration);
    if (!changes.applied) return;
    ++lookGeneration_;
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
            lastSlot_ = -1;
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
    double t = timeline_.frameTime();
    if (!model_.isAnimating()) {
        // Come to rest: one last paint where that differs, and no more frames.
        if (!painted_ || *painted_ != presentationAt(t)) update();
        updateFrameRequest();
        return;
    }
    // Frames are due on this glyph's own grid of the clock, so that glyphs of one rate repaint on the same ticks;
    // faster ticks, asked for by other views, are not followed.
    double slot = std::floor(t * framesPerSecond_ + 1e-6);
    if (slot == lastSlot_) return;
    lastSlot_ = slot;
    Presentation next = presentationAt(t);
    if (painted_ && *painted_ == next) return;
    // Scrolled or folded out of sight, nothing is painted: coming back into sight repaints it anyway.
    QPoint origin;
    const QRect visible = visibleRect(origin);
    if (visible.isEmpty()) return;
    if (!painted_ || !model_.configuration()) {
        update();
        return;
    }
    // Only where the shown frame or the next one has ink, and in sight: everywhere else both are clear or
    // hidden, and what lies beneath need not be painted again.
    const double pixelRatio = devicePixelRatioF();
    const GlyphFrameCache::Frame& nextFrame = frameAt(next, pixelRatio, pixelRatio);
    QRect changed = (inked_ | nextFrame.inked) & visible;
    if (changed.isEmpty())
        painted_ = next;
    else if (!drawOver(changed, origin, next, nextFrame))
        timeline_.repaintOnFrame(this, changed);
}

bool GlyphLayerView::drawOver(const QRect& changed, QPoint origin, const Presentation& next,
                              const GlyphFrameCache::Frame& frame) {
    if (!underlay_) return false;
    const QRegion& kept = underlay_->kept;
    if (kept.rectCount() == 1 ? !kept.boundingRect().contains(changed) : !(QRegion(changed) - kept).isEmpty())
        return false;
    QWidget* window = this->window();
    const double pixelRatio = devicePixelRatioF();
    // Moved, resized or moved to another screen since the pixels were kept: what lies beneath is painted again.
    if (origin != underlay_->origin || window->size() != underlay_->windowSize ||
        underlay_->pixels.devicePixelRatio() != pixelRatio)
        return false;
    // A widget that came to lie over all of it since (an opaque one spares it a paint) would be drawn over.
    if (coveredFromAbove()) return false;
    timeline_.drawOnFrame(this, changed, underlay_->origin,
                          [this, changed, next, origin = underlay_->origin, beneath = underlay_->pixels,
                           picture = frame.picture, inked = frame.inked](QPainter& painter) {
                              painter.save();
                              painter.translate(origin);
                              painter.setClipRect(changed);
                              painter.setCompositionMode(QPainter::CompositionMode_Source);
                              painter.drawImage(QPointF(0, 0), beneath);
                              painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
                              painter.drawImage(QPointF(0, 0), picture);
                              painter.restore();
                              painted_ = next;
                              inked_ = inked;
                          });
    return true;
}

bool GlyphLayerView::keepUnderlay(const QRegion& painted) {
    QPoint offset;
    QPaintDevice* device = redirected(&offset);
    QWidget* window = this->window();
    QBackingStore* store = window->backingStore();
    if (!device || !store || device != store->paintDevice() || device->devType() != QInternal::Image) {
        // A paint elsewhere (a grab) leaves the window's pixels as they were, but one through an effect on an
        // ancestor reaches them changed.
        for (const QWidget* widget = this; widget; widget = widget->parentWidget()) {
            if (widget->graphicsEffect() && widget->graphicsEffect()->isEnabled()) {
                underlay_.reset();
                return true;
            }
        }
        return false;
    }
    // Only pixels painted into the window itself, at a whole pixel ratio (so that they copy back pixel for
    // pixel), with nothing laid over this view that a frame drawn straight over them would wipe out.
    const auto& image = *static_cast<const QImage*>(device);
    const double ratio = image.devicePixelRatio();
    const QPoint origin = -offset;
    if (ratio != std::floor(ratio) || origin != mapTo(window, QPoint(0, 0)) || coveredFromAbove()) {
        underlay_.reset();
        return true;
    }
    if (!underlay_ || underlay_->origin != origin || underlay_->windowSize != window->size() ||
        underlay_->pixels.devicePixelRatio() != ratio || underlay_->pixels.format() != image.format() ||
        underlay_->pixels.size() != size() * ratio) {
        QImage pixels(size() * ratio, image.format());
        pixels.setDevicePixelRatio(ratio);
        underlay_ = Underlay{std::move(pixels), {}, origin, window->size()};
    }
    const QRegion fresh = painted & rect();
    QPainter copier(&underlay_->pixels);
    copier.setCompositionMode(QPainter::CompositionMode_Source);
    for (const QRect& area : fresh)
        copier.drawImage(QRectF(area), image, QRectF(QRect((origin + area.topLeft()) * ratio, area.size() * ratio)));
    underlay_->kept += fresh;
    return true;
}

bool GlyphLayerView::coveredFromAbove() const {
    // Whether a widget stacked above this view, or above one of its ancestors, may draw over some of it.
    std::function<bool(const QWidget*, const QRect&)> draws = [this, &draws](const QWidget* widget, const QRect& area) {
        if (!widget->geometry().intersects(area) || widget->isWindow() || !widget->isVisible()) return false;
        // Asked once per widget: looking a property up by name is slow next to a frame.
        if (std::none_of(drawingNothing_.begin(), drawingNothing_.end(),
                         [widget](const QPointer<const QWidget>& known) { return known == widget; })) {
            if (!widget->property(drawsNothing).toBool()) return true;
            std::erase_if(drawingNothing_, [](const QPointer<const QWidget>& known) { return known.isNull(); });
            drawingNothing_.emplace_back(widget);
        }
        const QRect inside = area.translated(-widget->pos());
        for (const QObject* child : widget->children())
            if (child->isWidgetType() && draws(static_cast<const QWidget*>(child), inside)) return true;
        return false;
    };
    QRect area = rect();
    for (const QWidget* widget = this; !widget->isWindow() && widget->parentWidget(); widget = widget->parentWidget()) {
        area.translate(widget->pos());
        const QObjectList& siblings = widget->parentWidget()->children();
        for (auto at = siblings.indexOf(const_cast<QWidget*>(widget)) + 1; at < siblings.size(); ++at)
            if (siblings[at]->isWidgetType() && draws(static_cast<const QWidget*>(siblings[at]), area)) return true;
    }
    return false;
}

GlyphLayerView::Presentation GlyphLayerView::presentationAt(double t) const {
    auto level = [](double value) { return int(std::lround(value * levels)); };
    const AnimationLayer& container = model_.container();
    return {level(container.presentation(LayerProperty::opacity, t)),
            int(std::lround(container.presentation(LayerProperty::translationY, t) * liftSteps)),
            level(container.presentation(LayerProperty::shadowOpacity, t)),
            level(model_.symbolLayer().presentation(LayerProperty::opacity, t)),
            level(model_.symbolLayer().presentation(LayerProperty::contents, t)),
            level(model_.waveLayer(0).presentation(LayerProperty::opacity, t)),
            level(model_.waveLayer(0).presentation(LayerProperty::contents, t)),
            level(model_.waveLayer(1).presentation(LayerProperty::opacity, t)),
            level(model_.waveLayer(1).presentation(LayerProperty::contents, t))};
}

QRect GlyphLayerView::visibleRect(QPoint& origin) const {
    QRect area = rect();
    origin = QPoint();
    for (const QWidget* widget = this; !widget->isWindow() && widget->parentWidget(); widget = widget->parentWidget()) {
        origin += widget->pos();
        area.translate(widget->pos());
        area &= widget->parentWidget()->rect();
        if (area.isEmpty()) return {};
    }
    return area.translated(-origin);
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

const std::string& GlyphLayerView::look(double pixelRatio) {
    std::array<bool, 3> fading{model_.symbolContents().previous.has_value(),
                               model_.waveContents(0).previous.has_value(),
                               model_.waveContents(1).previous.has_value()};
    if (!look_ || look_->generation != lookGeneration_ || look_->pixelRatio != pixelRatio || look_->fading != fading)
        look_ = CachedLook{lookGeneration_, pixelRatio, fading, makeLook(pixelRatio)};
    return look_->key;
}

std::string GlyphLayerView::makeLook(double pixelRatio) const {
    std::string key;
    auto number = [&key](double value) {
        key += std::to_string(value);
        key += ',';
    };
    auto add = [&](const std::optional<GlyphImage>& image) {
        if (!image) {
            key += "-;";
            return;
        }
        key += image->symbol;
        key += ',';
        number(image->size);
        number(image->variableValue.value_or(-1));
        number(image->wavesOnly);
        number(colour(*image).rgba());
        number(Look::tint(image->tint, palette()).rgba()); // the glow's
        key += ';';
    };
    for (const GlyphLayerContents* contents :
         {&model_.symbolContents(), &model_.waveContents(0), &model_.waveContents(1)}) {
        add(contents->current);
        add(contents->previous);
    }
    number(pixelRatio);
    return key;
}

void GlyphLayerView::drawFrame(QPainter& painter, const Presentation& shown, double pixelRatio) {
    double opacity = fraction(shown[0]);
    double lift = shown[1] / liftSteps;
    double shadow = fraction(shown[2]);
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
    drawGlow(model_.symbolContents(), fraction(shown[3]));
    for (int i = 0; i < 2; ++i) drawGlow(model_.waveContents(i), fraction(shown[5 + 2 * i]));

    drawContents(painter, model_.symbolContents(), fraction(shown[4]), fraction(shown[3]), pixelRatio);
    for (int i = 0; i < 2; ++i)
        drawContents(painter, model_.waveContents(i), fraction(shown[6 + 2 * i]), fraction(shown[5 + 2 * i]),
                     pixelRatio);
}

void GlyphLayerView::paintEvent(QPaintEvent* event) {
    // What the window shows is what counts; a grab of this view shows nothing new there.
    const bool onScreen = keepUnderlay(event->region());
    model_.purge();
    Presentation shown = presentationAt(timeline_.frameTime());
    if (onScreen) painted_ = shown;
    QRect inked;
    if (model_.configuration()) {
        double pixelRatio = devicePixelRatioF();
        QPainter painter(this);
        // The frame is made at the density it is painted at, so that it lands pixel for pixel.
        const GlyphFrameCache::Frame& frame = frameAt(shown, pixelRatio, painter.deviceTransform().m11());
        painter.drawImage(QPointF(0, 0), frame.picture);
        inked = frame.inked;
    }
    // Where this paint did not reach, the ink of earlier frames may still show.
    if (onScreen) inked_ = (QRegion(inked_) - event->region()).isEmpty() ? inked : inked_ | inked;
    updateFrameRequest();
}

const GlyphFrameCache::Frame& GlyphLayerView::frameAt(const Presentation& shown, double pixelRatio, double scale) {
    GlyphFrameCache::Key key{look(pixelRatio), size(), scale, shown};
    return frames_.find(key, [&](QImage& picture) {
        QPainter framePainter(&picture);
        drawFrame(framePainter, shown, pixelRatio);
    });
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
        ++lookGeneration_;
        images_.clear();
        glows_.clear();
        update();
    }
    QWidget::changeEvent(event);
}

} // namespace ruvo
