/*
 * Keeps a category glyph's layer view placed and configured. The glyph only reserves a fixed
 * square. The layer, which may draw overflow pixels past it, is reparented into the nearest
 * ancestor that is not a tight fixed frame around the glyph. placeLayer chooses that host and
 * watches it and the frames in between. followLayer then tracks the glyph's position and
 * visibility in the host. apply rebuilds the configuration from style, phase and environment
 * whenever one of them changes.
 */
#include "AppUI/Glyph/ProcessGlyph.h"

#include "AppUI/Glyph/GlyphLayerView.h"
#include "AppUI/Support/AccessibilityHiding.h"
#include "AppUI/Support/ViewEnvironment.h"

#include <QEvent>

#include <cmath>

namespace ruvo {
namespace {

// The symbol size plus 6, rounded up: size 14.5 gives a 21-pixel square.
int frameSide(double size) { return int(std::ceil(size + 6)); }

bool changesPlace(QEvent::Type type) {
    return type == QEvent::Move || type == QEvent::Resize || type == QEvent::Show || type == QEvent::Hide;
}

} // namespace

ProcessGlyph::ProcessGlyph(const ProcessCategory& category, GlyphPhase phase, double size,
                           const ViewEnvironment& environment, QWidget* parent)
    // The glyph's look (symbol, tint, motion) is the same in every interface language.
    : QWidget(parent), environment_(environment), style_(&CategoryStyle::of(category, Language::portuguese)),
      phase_(phase), size_(size), layerView_(new GlyphLayerView(environment.timeline(), this)) {
    // Glyphs are decoration.
    AccessibilityHiding::hide(this);
    AccessibilityHiding::hide(layerView_);
    setObjectName("processGlyph");
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setProperty(GlyphLayerView::drawsNothing, true);
    setFixedSize(frameSide(size_), frameSide(size_));
    placeLayer();
    // Either environment change recomputes whether the glyph animates and pushes it to the layer.
    connect(&environment_, &ViewEnvironment::glyphMotionPausedChanged, this, &ProcessGlyph::apply);
    connect(&environment_, &ViewEnvironment::reduceMotionChanged, this, &ProcessGlyph::apply);
    apply();
}

ProcessGlyph::~ProcessGlyph() {
    // Frames and the host that are still alive stop sending events to this glyph.
    for (const auto& frame : frames_)
        if (frame) frame->removeEventFilter(this);
    if (host_) host_->removeEventFilter(this);
    // Standing in another widget, the layer goes with the glyph.
    if (layerView_ && layerView_->parentWidget() != this) delete layerView_.data();
}

void ProcessGlyph::setCategory(const ProcessCategory& category) {
    style_ = &CategoryStyle::of(category, Language::portuguese);
    apply();
}

void ProcessGlyph::setPhase(GlyphPhase phase) {
    phase_ = phase;
    apply();
}

GlyphConfiguration ProcessGlyph::configuration() const {
    // Motion plays only when reduced motion and the pause are both off.
    bool animates = !environment_.reduceMotion() && !environment_.glyphMotionPaused();
    return GlyphConfiguration{style_->symbol, style_->tint, style_->animation, phase_, size_, animates};
}

GlyphLayerView* ProcessGlyph::layerView() const { return layerView_; }

void ProcessGlyph::apply() { layerView_->setConfiguration(configuration()); }

void ProcessGlyph::placeLayer() {
    // Filters from an earlier placement are dropped first, so a reparented glyph stops watching
    // its old frames.
    for (const auto& frame : frames_)
        if (frame) frame->removeEventFilter(this);
    if (host_ && host_ != this) host_->removeEventFilter(this);
    frames_.clear();
    // Fixed frames no larger than the glyph and its overflow (a glyph button, a 20-point frame) would
    // clip it: the layer stands in the first widget above them.
    QWidget* host = parentWidget() ? parentWidget() : this;
    QWidget* holder = this;
    // A frame is tight when its size is fixed and no larger than the glyph plus overflow on each
    // side. For example, a 20-pixel glyph makes any fixed frame up to 32 by 32 tight.
    auto tight = [this](const QWidget* widget) {
        return widget->minimumSize() == widget->maximumSize() && widget->maximumWidth() <= width() + 2 * overflow &&
               widget->maximumHeight() <= height() + 2 * overflow;
    };
    // The climb stops at a window or at the first ancestor that is not tight; holder ends as the
    // outermost tight frame, or the glyph itself.
    while (host != this && !host->isWindow() && tight(host)) {
        frames_.emplace_back(host);
        holder = host;
        host = host->parentWidget();
    }
    host_ = host;
    for (const auto& frame : frames_) frame->installEventFilter(this);
    // The host is watched only for its reparenting: eventFilter skips its moves, since the layer's
    // place inside it does not change then.
    if (host != this) host->installEventFilter(this);
    if (!layerView_) return;
    // Reparenting the layer here is what makes it outlive the glyph's own clipping.
    if (layerView_->parentWidget() != host) layerView_->setParent(host);
    // Under whatever stands after the glyph, as a part of the glyph would be.
    if (host != this) layerView_->stackUnder(holder);
    followLayer();
}

void ProcessGlyph::followLayer() {
    if (!layerView_ || !host_) return;
    // Without a parent, the layer stays a child of the glyph and just fills it.
    if (host_ == this) {
        layerView_->setGeometry(rect());
        layerView_->show();
        return;
    }
    // The offset is mapped through every frame in between, then grown by overflow on each side.
    // For example, a 21-pixel glyph at (40, 10) gives a 33-pixel layer at (34, 4).
    QRect frame(mapTo(host_, QPoint(0, 0)), size());
    layerView_->setGeometry(frame.adjusted(-overflow, -overflow, overflow, overflow));
    // The layer is shown only when the glyph and every frame up to the host are visible.
    layerView_->setVisible(isVisibleTo(host_));
}

bool ProcessGlyph::event(QEvent* event) {
    // The base class runs first, so the new geometry is in place before followLayer reads it.
    bool handled = QWidget::event(event);
    if (event->type() == QEvent::ParentChange)
        placeLayer();
    else if (changesPlace(event->type()))
        followLayer();
    return handled;
}

bool ProcessGlyph::eventFilter(QObject* watched, QEvent* event) {
    // A watched frame or host that changes parent can change which ancestor should hold the layer.
    if (event->type() == QEvent::ParentChange)
        placeLayer();
    else if (watched != host_ && changesPlace(event->type()))
        followLayer();
    // Nothing is consumed; the watched widgets still get every event.
    return QWidget::eventFilter(watched, event);
}

} // namespace ruvo
