/*
 * Drives a QVariantAnimation with a spring curve. Its duration is the curve's settling time in
 * milliseconds, and interpolated maps elapsed time to the curve's position, which may pass 1.
 */
#include "AppUI/Support/SpringAnimation.h"

#include <QColor>

#include <algorithm>
#include <cmath>

namespace ruvo {

SpringAnimation::SpringAnimation(SpringCurve curve, QObject* parent) : QVariantAnimation(parent), curve_(curve) {
    setCurve(curve);
}

void SpringAnimation::setCurve(SpringCurve curve) {
    curve_ = curve;
    // At least 1 ms, so a spring that settles at once still has a nonzero duration.
    setDuration(std::max(1, int(std::ceil(curve_.settlingDuration() * 1000))));
}

void SpringAnimation::retarget(const QVariant& target) {
    bool running = state() == QAbstractAnimation::Running;
    if (running && endValue() == target) return;
    // When running, it starts from the value shown now. When idle, it starts from the last end
    // value, or from the target itself if none was set yet.
    QVariant from = running ? currentValue() : (endValue().isValid() ? endValue() : target);
    stop();
    setStartValue(from);
    setEndValue(target);
    start();
}

QVariant SpringAnimation::interpolated(const QVariant& from, const QVariant& to, qreal progress) const {
    if (progress >= 1) return to;
    double position = curve_.value(progress * duration() / 1000.0);
    if (from.metaType().id() == QMetaType::QColor) {
        // Colour channels cannot leave their range; an overshoot is clamped instead.
        return QVariantAnimation::interpolated(from, to, std::clamp(position, 0.0, 1.0));
    }
    return QVariantAnimation::interpolated(from, to, position);
}

} // namespace ruvo
