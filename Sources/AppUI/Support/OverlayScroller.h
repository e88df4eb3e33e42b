#pragma once

#include "AppUI/Support/TimelineAnimation.h"

#include <QAbstractScrollArea>
#include <QPointer>
#include <QWidget>

class QScrollBar;

namespace ruvo {

class AnimationTimeline;

// A thin scroller floating over one edge of a scroll area's viewport, taking no room from the
// content. It mirrors the area's own (hidden) scroll bar, appears while the content scrolls or the
// pointer rests on it, can be dragged, and fades out when idle if it auto-hides. Its idle countdown
// and its fade run on the views' timeline.
class OverlayScroller : public QWidget {
    Q_OBJECT
public:
    static constexpr int thickness = 6;      // the knob at rest
    static constexpr int hoverThickness = 8; // the knob under the pointer
    static constexpr int inset = 2;          // from the viewport's edges
    static constexpr int idleDelay = 900;    // milliseconds before it fades
    static constexpr int fadeDuration = 200; // milliseconds

    OverlayScroller(QAbstractScrollArea* area, Qt::Orientation orientation, AnimationTimeline& timeline);

    Qt::Orientation orientation() const { return orientation_; }
    bool autoHides() const { return autoHides_; }
    void setAutoHides(bool autoHides);
    // 0 when faded out, 1 when fully shown.
    double visibility() const { return visibility_; }
    // The knob's rectangle in this widget; empty when there is nothing to scroll.
    QRectF knobRect() const;

    // Shows it and starts the idle countdown.
    void flash();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QScrollBar* bar() const;
    void place();
    // Starts the idle countdown again.
    void restartIdle();
    void waitIdle(double seconds);
    void fadeTo(double target);
    void setVisibility(double value);
    double along(const QPointF& point) const;
    double trackLength() const;

    QPointer<QAbstractScrollArea> area_;
    Qt::Orientation orientation_;
    bool autoHides_ = true;
    bool hovered_ = false;
    bool dragging_ = false;
    double dragOffset_ = 0;
    double visibility_ = 0;
    AnimationTimeline& timeline_;
    QPointer<QObject> idle_;
    double idleSince_ = 0; // on the timeline
    TimelineAnimation fade_;
};

} // namespace ruvo
