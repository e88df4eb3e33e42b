/*
 * Animates parts of a widget. start drives progress_ from 0 to 1 over duration with an ease-in-out
 * curve, repainting the part at each step for its paint code to read. fadeIn fades a whole widget
 * in through a temporary opacity effect, and paintReplace draws an old picture and a new one
 * crossing over at a given progress. The motion object is a child of its part, so it never
 * outlives that part.
 */
#include "Widget/WidgetMotion.h"

#include <QEasingCurve>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPropertyAnimation>
#include <QVariantAnimation>
#include <QWidget>

namespace ruvo {

WidgetMotion::WidgetMotion(QWidget& part) : QObject(&part), part_(part) {}

bool WidgetMotion::start() {
    // A new start replaces any animation still running.
    if (animation_) animation_->stop();
    // A hidden part jumps straight to the end with a single repaint; false tells the caller that
    // nothing will animate.
    if (!part_.isVisible()) {
        progress_ = 1;
        part_.update();
        return false;
    }
    auto* animation = new QVariantAnimation(this);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->setDuration(duration);
    animation->setEasingCurve(QEasingCurve::InOutQuad);
    connect(animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        progress_ = value.toDouble();
        part_.update();
    });
    // Finishing sets progress to exactly 1, so the last frame is the end state whatever value came
    // last.
    connect(animation, &QVariantAnimation::finished, this, [this] {
        progress_ = 1;
        part_.update();
    });
    animation_ = animation;
    progress_ = 0;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
    return true;
}

void WidgetMotion::fadeIn(QWidget& part) {
    // A hidden part gets no effect and shows at full opacity.
    if (!part.isVisible()) return;
    auto* effect = new QGraphicsOpacityEffect(&part);
    effect->setOpacity(0);
    part.setGraphicsEffect(effect);
    // The effect owns the animation, so removing the effect deletes the animation along with it.
    auto* animation = new QPropertyAnimation(effect, "opacity", effect);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->setDuration(duration);
    animation->setEasingCurve(QEasingCurve::InOutQuad);
    // Queued: taking the effect away deletes the animation that is finishing.
    connect(
        animation, &QPropertyAnimation::finished, &part, [&part] { part.setGraphicsEffect(nullptr); },
        Qt::QueuedConnection);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

// Any opacity effect on the part counts, including one that fadeIn did not set.
bool WidgetMotion::isFadingIn(const QWidget& part) {
    return qobject_cast<QGraphicsOpacityEffect*>(part.graphicsEffect()) != nullptr;
}

void WidgetMotion::finish() {
    if (animation_) animation_->stop();
    progress_ = 1;
    part_.update();
}

bool WidgetMotion::isRunning() const { return animation_ && animation_->state() == QAbstractAnimation::Running; }

void WidgetMotion::paintReplace(QPainter& painter, double progress, QPointF centre,
                                const std::function<void(QPainter&)>& paintOld,
                                const std::function<void(QPainter&)>& paintNew) {
    auto scaled = [&](double scale, double opacity, const std::function<void(QPainter&)>& paint) {
        if (opacity <= 0) return;
        painter.save();
        // Translating to the centre and back makes the scaling happen around the centre rather
        // than the origin.
        painter.translate(centre);
        painter.scale(scale, scale);
        painter.translate(-centre);
        painter.setOpacity(painter.opacity() * opacity);
        paint(painter);
        painter.restore();
    };
    // Example at progress 0.4: the old picture draws at scale 0.8 and opacity 0.6, the new one at
    // scale 0.7 and opacity 0.4. At 0 only the old picture is drawn and at 1 only the new, since a
    // zero opacity skips the paint.
    scaled(1 - 0.5 * progress, 1 - progress, paintOld);
    scaled(0.5 + 0.5 * progress, progress, paintNew);
}

} // namespace ruvo
