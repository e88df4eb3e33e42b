#pragma once

#include "AppUI/Support/SpringCurve.h"

#include <QVariantAnimation>

namespace ruvo {

// A QVariantAnimation whose progress follows a damped spring instead of an easing curve: it runs
// for the spring's settling time and may overshoot its end value slightly when under-damped.
// Start and end values are any type QVariantAnimation interpolates (qreal, QPointF, QRectF,
// QColor, ...).
class SpringAnimation : public QVariantAnimation {
    Q_OBJECT
public:
    explicit SpringAnimation(SpringCurve curve, QObject* parent = nullptr);

    const SpringCurve& curve() const { return curve_; }
    void setCurve(SpringCurve curve);

    // Heads for `target` from wherever the value is now (the end value when idle), restarting
    // the spring; a call with the target it already heads for changes nothing.
    void retarget(const QVariant& target);

protected:
    QVariant interpolated(const QVariant& from, const QVariant& to, qreal progress) const override;

private:
    SpringCurve curve_;
};

} // namespace ruvo
