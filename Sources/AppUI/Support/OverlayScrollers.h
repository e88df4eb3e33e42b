#pragma once

#include <QAbstractScrollArea>
#include <QPointer>
#include <QWidget>

namespace ruvo {

class AnimationTimeline;
class OverlayScroller;

// A zero-size marker inside scrolled content. Each time it is shown it finds the scroll area that
// holds it and gives that area overlay scrollers in place of its own scroll bars, once per area;
// it puts them back whenever the area's style or scroll-bar policy changes them again. The scrollers
// move on the given timeline, which outlives them.
class OverlayScrollerView : public QWidget {
    Q_OBJECT
public:
    OverlayScrollerView(QWidget* content, AnimationTimeline& timeline);

    // (Re)applies the configuration; safe to call at any time and any number of times.
    void attach();
    QAbstractScrollArea* scrollArea() const { return scrollArea_; }

    // Whether the area shows overlay scrollers (ours) instead of its own scroll bars.
    static bool isOverlayStyle(const QAbstractScrollArea* area);
    static OverlayScroller* scroller(const QAbstractScrollArea* area, Qt::Orientation orientation);

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyOverlayStyle(QAbstractScrollArea* area);
    void scheduleCorrection();

    AnimationTimeline& timeline_;
    QPointer<QAbstractScrollArea> scrollArea_;
    bool correctionPending_ = false;
};

// Gives the scroll area that will show `content` overlay scrollers: places an OverlayScrollerView
// in the content and returns it. Without a scroll area around the content it has no effect.
OverlayScrollerView* overlayScrollers(QWidget* content, AnimationTimeline& timeline);

} // namespace ruvo
