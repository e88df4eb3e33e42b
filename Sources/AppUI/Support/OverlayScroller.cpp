/*
 * A thin scroll bar drawn over the right or bottom edge of a scroll area. It mirrors the area's
 * own QScrollBar and drives it by click and drag. It sits in a strip along the viewport edge and
 * is placed again on resize, layout requests and range changes. Its visibility is a value from 0
 * to 1, animated on the shared timeline. Scrolling flashes it to 1, and when auto-hiding, an idle
 * wait fades it out unless it is hovered or dragged. knobRect recomputes the knob from the scroll
 * bar each time, for painting and mouse handling alike.
 */
#include "AppUI/Support/OverlayScroller.h"

#include "AppUI/Support/AnimationTimeline.h"
#include "AppUI/Support/Look.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace ruvo {

OverlayScroller::OverlayScroller(QAbstractScrollArea* area, Qt::Orientation orientation, AnimationTimeline& timeline)
    : QWidget(area), area_(area), orientation_(orientation), timeline_(timeline),
      fade_(timeline, QEasingCurve::OutCubic, fadeDuration, this) {
    setObjectName(orientation == Qt::Vertical ? "overlayScrollerVertical" : "overlayScrollerHorizontal");
    setAttribute(Qt::WA_NoSystemBackground);
    // Starts transparent to the mouse; setVisibility lifts this once the visibility rises above 0.
    setAttribute(Qt::WA_TransparentForMouseEvents, true);
    connect(&fade_, &TimelineAnimation::valueChanged, this, &OverlayScroller::setVisibility);

    QScrollBar* scrollBar = bar();
    // Any change of value flashes the bar, whether it comes from the wheel, the keys or a drag
    // here.
    connect(scrollBar, &QScrollBar::valueChanged, this, [this] { flash(); });
    // A new range changes the knob's size and may change the viewport, so the strip is placed
    // again and repainted.
    connect(scrollBar, &QScrollBar::rangeChanged, this, [this] {
        place();
        update();
    });
    area->installEventFilter(this);
    place();
    // Raised so it paints above the viewport's content.
    raise();
    show();
}

QScrollBar* OverlayScroller::bar() const {
    return orientation_ == Qt::Vertical ? area_->verticalScrollBar() : area_->horizontalScrollBar();
}

void OverlayScroller::setAutoHides(bool autoHides) {
    autoHides_ = autoHides;
    if (!autoHides_)
        fadeTo(1);
    else
        restartIdle();
}

void OverlayScroller::restartIdle() {
    // Every scroll step restarts the wait: it only moves its start, and one pending wait looks again when it ends.
    idleSince_ = timeline_.now();
    // Suppose a wait of D starts at time 0 and a scroll at 0.3 s moves idleSince_. The pending
    // wait then fires at D, finds 0.3 s left and waits once more for that.
    if (!idle_) waitIdle(idleDelay / 1000.0);
}

void OverlayScroller::waitIdle(double seconds) {
    // A non-null idle_ marks a pending wait; it is cleared as soon as that wait fires.
    idle_ = timeline_.after(seconds, this, [this] {
        idle_ = nullptr;
        double left = idleSince_ + idleDelay / 1000.0 - timeline_.now();
        // The tolerance keeps a rounding leftover from scheduling another wait.
        if (left > 1e-6)
            waitIdle(left);
        else if (autoHides_ && !hovered_ && !dragging_)
            fadeTo(0);
    });
}

void OverlayScroller::place() {
    if (!area_) return;
    QRect viewport = area_->viewport()->geometry();
    // The strip is hoverThickness wide plus an inset on each side, flush with the viewport's edge.
    // The +1 is needed because QRect's right and bottom are inclusive.
    QRect zone = orientation_ == Qt::Vertical
                     ? QRect(viewport.right() + 1 - hoverThickness - 2 * inset, viewport.top(),
                             hoverThickness + 2 * inset, viewport.height())
                     : QRect(viewport.left(), viewport.bottom() + 1 - hoverThickness - 2 * inset, viewport.width(),
                             hoverThickness + 2 * inset);
    setGeometry(zone);
    raise();
}

double OverlayScroller::trackLength() const {
    // The strip's length minus one inset at each end.
    return (orientation_ == Qt::Vertical ? height() : width()) - 2.0 * inset;
}

QRectF OverlayScroller::knobRect() const {
    if (!area_) return {};
    QScrollBar* scrollBar = bar();
    double range = scrollBar->maximum() - scrollBar->minimum();
    // With nothing to scroll, the knob is empty. Nothing is painted, flash does nothing and clicks
    // are ignored.
    if (range <= 0) return {};
    // At least 1, so the proportion below never collapses to zero.
    double page = std::max(1, scrollBar->pageStep());
    double track = trackLength();
    // Length is proportional to page / (range + page), with at least 24 unless the track is
    // shorter. With a track of 200, a range of 300 and a page of 100, the length is 50, and a
    // value halfway through the range gives an offset of 75.
    double length = std::clamp(track * page / (range + page), std::min(track, 24.0), track);
    double offset = (track - length) * (scrollBar->value() - scrollBar->minimum()) / range;
    double across = hovered_ || dragging_ ? hoverThickness : thickness;
    if (orientation_ == Qt::Vertical) return QRectF(width() - inset - across, inset + offset, across, length);
    return QRectF(inset + offset, height() - inset - across, length, across);
}

void OverlayScroller::flash() {
    if (knobRect().isEmpty()) return;
    fadeTo(1);
    if (autoHides_) restartIdle();
}

void OverlayScroller::fadeTo(double target) {
    // A fade already heading to this target is left running instead of being restarted.
    if (fade_.isRunning() && fade_.endValue() == target) return;
    fade_.stop();
    if (visibility_ == target) return;
    // A hidden widget jumps straight to the target.
    if (!isVisible()) {
        // Nothing animates while hidden.
        setVisibility(target);
        return;
    }
    fade_.setStartValue(visibility_);
    fade_.setEndValue(target);
    fade_.start();
}

void OverlayScroller::setVisibility(double value) {
    visibility_ = value;
    // Once faded out, clicks go to the content below.
    setAttribute(Qt::WA_TransparentForMouseEvents, visibility_ <= 0);
    update();
}

void OverlayScroller::paintEvent(QPaintEvent*) {
    QRectF knob = knobRect();
    if (knob.isEmpty() || visibility_ <= 0) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(visibility_);
    // The track shows only while the bar is hovered or dragged, when the knob is also thicker.
    if (hovered_ || dragging_) {
        QRectF track = orientation_ == Qt::Vertical ? QRectF(knob.left(), inset, knob.width(), trackLength())
                                                    : QRectF(inset, knob.top(), trackLength(), knob.height());
        // A radius of half the short side gives rounded pill ends.
        double r = std::min(track.width(), track.height()) / 2;
        painter.setPen(Qt::NoPen);
        painter.setBrush(Look::withOpacity(Look::primary(palette()), 0.08));
        painter.drawRoundedRect(track, r, r);
    }
    double r = std::min(knob.width(), knob.height()) / 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(Look::withOpacity(Look::primary(palette()), dragging_ ? 0.55 : 0.4));
    painter.drawRoundedRect(knob, r, r);
}

bool OverlayScroller::eventFilter(QObject* watched, QEvent* event) {
    // The event type first, so an area being destroyed is never cast back to a scroll area.
    if ((event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest) && watched == area_) place();
    return QWidget::eventFilter(watched, event);
}

void OverlayScroller::enterEvent(QEnterEvent*) {
    hovered_ = true;
    // Hovering brings the bar fully in. leaveEvent restarts the idle wait.
    fadeTo(1);
    update();
}

void OverlayScroller::leaveEvent(QEvent*) {
    hovered_ = false;
    if (autoHides_) restartIdle();
    update();
}

double OverlayScroller::along(const QPointF& point) const {
    return orientation_ == Qt::Vertical ? point.y() : point.x();
}

void OverlayScroller::mousePressEvent(QMouseEvent* event) {
    QRectF knob = knobRect();
    if (knob.isEmpty() || event->button() != Qt::LeftButton) return;
    QScrollBar* scrollBar = bar();
    double position = along(event->position());
    double start = orientation_ == Qt::Vertical ? knob.top() : knob.left();
    double end = orientation_ == Qt::Vertical ? knob.bottom() : knob.right();
    // A click before the knob pages back and a click after it pages forward. A click on the knob
    // starts a drag that keeps the grab point under the cursor.
    if (position < start)
        scrollBar->triggerAction(QAbstractSlider::SliderPageStepSub);
    else if (position > end)
        scrollBar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    else {
        dragging_ = true;
        dragOffset_ = position - start;
    }
    update();
}

void OverlayScroller::mouseMoveEvent(QMouseEvent* event) {
    if (!dragging_) return;
    QRectF knob = knobRect();
    QScrollBar* scrollBar = bar();
    double length = orientation_ == Qt::Vertical ? knob.height() : knob.width();
    double free = trackLength() - length;
    // A knob that fills the track has no room to move.
    if (free <= 0) return;
    // For example, a track of 200 and a knob of 50 leave 150 of travel. A pointer 80 past the
    // track start with a grab offset of 5 gives 0.5, which in a range of 300 sets the value to
    // 150.
    double fraction = std::clamp((along(event->position()) - dragOffset_ - inset) / free, 0.0, 1.0);
    scrollBar->setValue(scrollBar->minimum() +
                        int(std::lround(fraction * (scrollBar->maximum() - scrollBar->minimum()))));
}

void OverlayScroller::mouseReleaseEvent(QMouseEvent*) {
    // Any button release ends a drag; an auto-hiding bar then starts its idle wait again.
    dragging_ = false;
    if (autoHides_) restartIdle();
    update();
}

} // namespace ruvo
