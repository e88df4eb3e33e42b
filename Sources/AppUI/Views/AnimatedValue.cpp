/*
 * Drives one value with two timeline animations, the highlight ease and a spring, and keeps only
 * one of them running at a time. Both report through step(), which emits only real changes. When
 * either finishes, the value is put exactly on the target before settled.
 */
#include "AppUI/Views/AnimatedValue.h"

#include "AppUI/Support/Look.h"

namespace ruvo {

AnimatedValue::AnimatedValue(AnimationTimeline& timeline, QWidget* owner, double initial)
    : value_(initial), target_(initial), ease_(timeline, Look::highlightEasing(), Look::highlightDuration, owner),
      spring_(timeline, Look::rowSpring(), owner) {
    for (TimelineAnimation* animation : {&ease_, &spring_}) {
        connect(animation, &TimelineAnimation::valueChanged, this, &AnimatedValue::step);
        connect(animation, &TimelineAnimation::finished, this, [this] {
            // A finish may leave the value short of the target; step(target_) puts it there before
            // settled is emitted.
            step(target_);
            emit settled();
        });
    }
}

bool AnimatedValue::isMoving() const { return ease_.isRunning() || spring_.isRunning(); }

void AnimatedValue::setSpring(SpringCurve spring) { spring_.setSpring(spring); }

void AnimatedValue::moveTo(double target, Motion motion) {
    // The same target while moving keeps the motion under way, even when another kind is asked
    // for; the same target already reached does nothing.
    if (target == target_ && (isMoving() || value_ == target)) return;
    target_ = target;
    // Both are stopped so the animation not chosen cannot keep writing the value.
    ease_.stop();
    spring_.stop();
    if (motion == Motion::immediate || value_ == target) {
        step(target);
        emit settled();
        return;
    }
    TimelineAnimation& animation = motion == Motion::spring ? spring_ : ease_;
    animation.setStartValue(value_);
    animation.setEndValue(target);
    animation.start();
}

void AnimatedValue::step(double value) {
    if (value == value_) return;
    value_ = value;
    emit valueChanged(value);
}

} // namespace ruvo
