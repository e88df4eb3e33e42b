#pragma once

#include "AppUI/Support/SpringCurve.h"
#include "DesktopKit/ChangeClock.h"

#include <QEasingCurve>
#include <QObject>

#include <functional>

class QWidget;

namespace ruvo {

class AnimationTimeline;
class ViewEnvironment;

// The clock of one content transition of a view (a text or a symbol giving way to another): a progress
// from 0 to 1 on the environment's timeline, which the view reads while it paints. It plays only while the
// view is on screen and the environment does not reduce motion, and ends at once when the view hides or
// motion becomes reduced; it asks the timeline for frames only while it plays.
class ContentTransition : public QObject, public ChangeClock {
    Q_OBJECT
public:
    // Progress along a spring, for as long as the spring takes to settle.
    ContentTransition(QWidget& owner, const ViewEnvironment& environment, SpringCurve spring);
    // Progress along an easing curve over `seconds`.
    ContentTransition(QWidget& owner, const ViewEnvironment& environment, QEasingCurve easing, double seconds);
    ~ContentTransition() override;

    bool start() override;
    void finish() override;
    bool isRunning() const override { return running_; }
    double progress() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // `curve` maps the seconds since the start to the progress; `duration` is how long it plays.
    ContentTransition(QWidget& owner, const ViewEnvironment& environment, std::function<double(double)> curve,
                      double duration);
    bool mayPlay() const;
    void frame();

    QWidget& owner_;
    const ViewEnvironment& environment_;
    AnimationTimeline& timeline_;
    std::function<double(double)> curve_;
    double duration_;
    double started_ = 0;
    bool running_ = false;
};

} // namespace ruvo
