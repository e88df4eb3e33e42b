#pragma once

#include "AppUI/Support/SpringAnimation.h"

#include <QObject>
#include <QVariantAnimation>

namespace ruvo {

// A number that the popover's views move to new targets with one of the shared motions: at once,
// with the highlight ease-out, or with a spring. `valueChanged` fires on every step.
class AnimatedValue : public QObject {
    Q_OBJECT
public:
    enum class Motion { immediate, highlight, spring };

    explicit AnimatedValue(double initial = 0, QObject* parent = nullptr);

    double value() const { return value_; }
    double target() const { return target_; }
    bool isMoving() const;

    // Heads for `target` from where the value is now; a spring uses `spring`.
    void moveTo(double target, Motion motion);
    void setSpring(SpringCurve spring);

signals:
    void valueChanged(double value);
    // The value has come to rest at its target.
    void settled();

private:
    void step(double value);

    double value_;
    double target_;
    QVariantAnimation ease_;
    SpringAnimation spring_;
};

} // namespace ruvo
