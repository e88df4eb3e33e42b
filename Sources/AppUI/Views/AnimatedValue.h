#pragma once

#include "AppUI/Support/TimelineAnimation.h"

#include <QObject>

class QWidget;

namespace ruvo {

class AnimationTimeline;

// A number that the popover's views move to new targets with one of the shared motions: at once,
// with the highlight ease-out, or with a spring, on the views' timeline. `valueChanged` fires on every
// step. A motion under way ends at its target when `owner` hides.
class AnimatedValue : public QObject {
    Q_OBJECT
public:
    enum class Motion { immediate, highlight, spring };

    AnimatedValue(AnimationTimeline& timeline, QWidget* owner, double initial = 0);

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
    TimelineAnimation ease_;
    TimelineAnimation spring_;
};

} // namespace ruvo
