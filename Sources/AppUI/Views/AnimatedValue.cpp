#include "AppUI/Views/AnimatedValue.h"

#include "AppUI/Support/Look.h"

namespace ruvo {

AnimatedValue::AnimatedValue(double initial, QObject* parent)
    : QObject(parent), value_(initial), target_(initial), spring_(Look::rowSpring()) {
    ease_.setDuration(Look::highlightDuration);
    ease_.setEasingCurve(Look::highlightEasing());
    for (QVariantAnimation* animation :
         {static_cast<QVariantAnimation*>(&ease_), static_cast<QVariantAnimation*>(&spring_)}) {
        connect(animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { step(v.toDouble()); });
        connect(animation, &QAbstractAnimation::finished, this, [this] {
            step(target_);
            emit settled();
        });
    }
}

bool AnimatedValue::isMoving() const {
    return ease_.state() == QAbstractAnimation::Running || spring_.state() == QAbstractAnimation::Running;
}

void AnimatedValue::setSpring(SpringCurve spring) { spring_.setCurve(spring); }

void AnimatedValue::moveTo(double target, Motion motion) {
    if (target == target_ && (isMoving() || value_ == target)) return;
    target_ = target;
    ease_.stop();
    spring_.stop();
    if (motion == Motion::immediate || value_ == target) {
        step(target);
        emit settled();
        return;
    }
    QVariantAnimation& animation = motion == Motion::spring ? static_cast<QVariantAnimation&>(spring_) : ease_;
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
