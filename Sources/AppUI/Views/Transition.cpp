/*
 * Fades widgets in and out through an opacity effect driven by a TimelineAnimation with the row
 * spring on the environment's timeline. A running fade is found as a direct child with a fixed
 * object name. Starting a new fade, or hiding without motion, first ends any earlier fade and
 * removes its effect. appear shows the widget and fades it in when the parent's window can
 * animate. disappear fades to zero and then hides and calls done, or hides and calls done at once.
 */
#include "AppUI/Views/Transition.h"

#include "AppUI/Support/Look.h"
#include "AppUI/Support/TimelineAnimation.h"
#include "AppUI/Support/ViewEnvironment.h"

#include <QGraphicsOpacityEffect>
#include <QPointer>
#include <QWidget>

#include <algorithm>

namespace ruvo::Transition {
namespace {

constexpr const char* fadeName = "ruvo.transitionFade";

TimelineAnimation* runningFade(const QWidget* widget) {
    return widget->findChild<TimelineAnimation*>(fadeName, Qt::FindDirectChildrenOnly);
}

// Ends a fade under way at once, leaving the widget without an effect.
void endFade(QWidget* widget) {
    if (auto* fade = runningFade(widget)) {
        // Disconnecting before stopping means the finished handler, which clears the effect and
        // calls done, cannot run for a fade that was cut short.
        fade->disconnect(widget);
        fade->stop();
        delete fade;
        widget->setGraphicsEffect(nullptr);
    }
}

void fade(QWidget* widget, AnimationTimeline& timeline, double from, double to, std::function<void()> done) {
    endFade(widget);
    auto* effect = new QGraphicsOpacityEffect(widget);
    effect->setOpacity(from);
    widget->setGraphicsEffect(effect);
    auto* animation = new TimelineAnimation(timeline, Look::rowSpring(), widget);
    animation->setParent(widget);
    animation->setObjectName(fadeName);
    animation->setStartValue(from);
    animation->setEndValue(to);
    QPointer<QGraphicsOpacityEffect> guard(effect);
    QObject::connect(animation, &TimelineAnimation::valueChanged, widget, [guard](double value) {
        // The spring may pass its end values, so the opacity is clamped into 0..1.
        if (guard) guard->setOpacity(std::clamp(value, 0.0, 1.0));
    });
    QPointer<QWidget> target(widget);
    QObject::connect(animation, &TimelineAnimation::finished, widget, [target, animation, done] {
        if (!target) return;
        target->setGraphicsEffect(nullptr);
        animation->deleteLater();
        // Clearing the name at once means runningFade no longer finds this animation while it
        // waits for deletion. isFading then turns false, and a later endFade leaves it alone.
        animation->setObjectName(QString());
        if (done) done();
    });
    animation->start();
}

} // namespace

bool animates(const QWidget* widget, const ViewEnvironment& environment) {
    const QWidget* window = widget->window();
    return window && window->isVisible() && !window->testAttribute(Qt::WA_DontShowOnScreen) &&
           !environment.reduceMotion();
}

bool isFading(const QWidget* widget) { return runningFade(widget) != nullptr; }

void appear(QWidget* widget, const ViewEnvironment& environment) {
    // Whether to play is decided from the parent, before any earlier fade ends and before the
    // widget is shown.
    bool play = widget->parentWidget() && animates(widget->parentWidget(), environment);
    endFade(widget);
    widget->show();
    if (play) fade(widget, environment.timeline(), 0, 1, {});
}

void disappear(QWidget* widget, const ViewEnvironment& environment, std::function<void()> done) {
    // A hidden widget, or one that cannot animate now, is hidden and done is called synchronously.
    if (!widget->isVisible() || !animates(widget, environment)) {
        endFade(widget);
        widget->hide();
        if (done) done();
        return;
    }
    QPointer<QWidget> target(widget);
    fade(widget, environment.timeline(), 1, 0, [target, done] {
        // The widget is hidden only if it still exists when the fade finishes.
        if (target) target->hide();
        if (done) done();
    });
}

} // namespace ruvo::Transition
