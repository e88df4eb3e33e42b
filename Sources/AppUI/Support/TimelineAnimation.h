#pragma once

#include "AppUI/Support/SpringCurve.h"

#include <QEasingCurve>
#include <QMetaObject>
#include <QObject>

#include <optional>

class QWidget;

namespace ruvo {

class AnimationTimeline;

// A number that moves from a start value to an end value on the frames and the time of the views'
// timeline: along an easing curve over a duration, or along a damped spring for as long as the
// spring takes to settle (an under-damped spring overshoots its end value slightly). It asks for
// frames only while it runs; when the widget it animates hides, it ends at once on its end value.
class TimelineAnimation : public QObject {
    Q_OBJECT
public:
    TimelineAnimation(AnimationTimeline& timeline, QEasingCurve easing, int milliseconds, QWidget* owner = nullptr);
    TimelineAnimation(AnimationTimeline& timeline, SpringCurve spring, QWidget* owner = nullptr);
    ~TimelineAnimation() override;

    // In milliseconds; a spring's is its settling time.
    int duration() const { return duration_; }
    const std::optional<SpringCurve>& spring() const { return spring_; }
    void setSpring(SpringCurve spring);

    double startValue() const { return start_; }
    void setStartValue(double value) { start_ = value; }
    double endValue() const { return end_; }
    void setEndValue(double value) { end_ = value; }
    // Where the value is now: the end value once it has run its course.
    double currentValue() const { return current_; }
    // The value at `milliseconds` after the start.
    double valueAt(double milliseconds) const;
    bool isRunning() const { return running_; }

    // Plays from the start value; `valueChanged` follows every change of the value, `finished` the end.
    void start();
    // Stops where the value is now, without `finished`.
    void stop();
    // Ends at once on the end value.
    void finish();
    // Heads for `target` from wherever the value is now (the end value when idle), starting again;
    // a call with the target it already heads for changes nothing.
    void retarget(double target);

signals:
    void valueChanged(double value);
    void finished();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void frame();
    void setCurrent(double value);

    AnimationTimeline& timeline_;
    QWidget* owner_;
    QEasingCurve easing_;
    std::optional<SpringCurve> spring_;
    int duration_;
    double start_ = 0;
    double end_ = 0;
    double current_ = 0;
    double startedAt_ = 0;
    bool running_ = false;
    QMetaObject::Connection frames_;
};

} // namespace ruvo
