/*
 * Moves a number from start_ to end_ on the shared AnimationTimeline, whose now() is read in
 * seconds. start() records the start time, connects to the timeline's frame signal and asks it for
 * frames. Each frame turns the elapsed time into a value through the easing curve or, once set,
 * the spring; a frame at or past the duration goes through finish(). stop(), finish() and a Hide
 * of the owner all disconnect and hand the frames back, so frames are held only while the
 * animation runs.
 */
#include "AppUI/Support/TimelineAnimation.h"

#include "AppUI/Support/AnimationTimeline.h"

#include <QEvent>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace ruvo {

TimelineAnimation::TimelineAnimation(AnimationTimeline& timeline, QEasingCurve easing, int milliseconds, QWidget* owner)
    : timeline_(timeline), owner_(owner), easing_(std::move(easing)), duration_(std::max(1, milliseconds)) {
    if (owner_) owner_->installEventFilter(this);
}

TimelineAnimation::TimelineAnimation(AnimationTimeline& timeline, SpringCurve spring, QWidget* owner)
    : TimelineAnimation(timeline, QEasingCurve::Linear, 1, owner) {
    setSpring(spring);
}

TimelineAnimation::~TimelineAnimation() { timeline_.releaseFrames(this); }

void TimelineAnimation::setSpring(SpringCurve spring) {
    spring_ = spring;
    // The settling time in seconds, rounded up to whole milliseconds: 0.4501 s gives 451.
    duration_ = std::max(1, int(std::ceil(spring.settlingDuration() * 1000)));
}

double TimelineAnimation::valueAt(double milliseconds) const {
    double progress = std::clamp(milliseconds / duration_, 0.0, 1.0);
    // At or past the duration the end value comes back exactly, so no offset left by the spring
    // remains.
    if (progress >= 1) return end_;
    // The spring takes seconds: at 250 ms of a 500 ms duration, progress is 0.5 and the call is
    // value(0.25).
    double position = spring_ ? spring_->value(progress * duration_ / 1000.0) : easing_.valueForProgress(progress);
    return start_ + (end_ - start_) * position;
}

void TimelineAnimation::setCurrent(double value) {
    if (value == current_) return;
    current_ = value;
    emit valueChanged(value);
}

void TimelineAnimation::start() {
    // Stopping first drops any earlier frame connection, so a restart never connects twice.
    stop();
    running_ = true;
    startedAt_ = timeline_.now();
    frames_ = connect(&timeline_, &AnimationTimeline::frame, this, &TimelineAnimation::frame);
    timeline_.requestFrames(this);
    setCurrent(valueAt(0));
}

void TimelineAnimation::stop() {
    if (!running_) return;
    running_ = false;
    disconnect(frames_);
    timeline_.releaseFrames(this);
}

void TimelineAnimation::finish() {
    if (!running_) return;
    stop();
    setCurrent(end_);
    emit finished();
}

void TimelineAnimation::retarget(double target) {
    // Example: running 0→10 and now at 4, retarget(20) plays 4→20; idle with end value 10, it
    // plays 10→20.
    if (running_ && end_ == target) return;
    double from = running_ ? current_ : end_;
    stop();
    start_ = from;
    end_ = target;
    start();
}

void TimelineAnimation::frame() {
    if (!running_) return;
    // Differences of now() are in seconds; elapsed is in milliseconds, like duration_.
    double elapsed = (timeline_.now() - startedAt_) * 1000;
    if (elapsed >= duration_)
        finish();
    else
        setCurrent(valueAt(elapsed));
}

bool TimelineAnimation::eventFilter(QObject* watched, QEvent* event) {
    // The event still goes on to the base filter; the hide is not consumed.
    if (watched == owner_ && running_ && event->type() == QEvent::Hide) finish();
    return QObject::eventFilter(watched, event);
}

} // namespace ruvo
