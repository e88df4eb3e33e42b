/*
 * Drives a view's transition progress from the shared animation timeline. The public constructors
 * reduce a spring or an easing curve to a function from elapsed seconds to progress plus a
 * duration, and the private one wires the owner's hide events, the timeline's frames and the
 * environment's reduce-motion switch to it. `start` records the timeline's time and asks for
 * frames; each frame repaints the owner until the duration has passed, then `finish` releases the
 * frames and repaints once for the end state.
 */
#include "AppUI/Support/ContentTransition.h"

#include "AppUI/Support/AnimationTimeline.h"
#include "AppUI/Support/ViewEnvironment.h"

#include <QEvent>
#include <QWidget>

#include <algorithm>
#include <utility>

namespace ruvo {

ContentTransition::ContentTransition(QWidget& owner, const ViewEnvironment& environment, SpringCurve spring)
    : ContentTransition(
          owner, environment, [spring](double seconds) { return spring.value(seconds); }, spring.settlingDuration()) {}

ContentTransition::ContentTransition(QWidget& owner, const ViewEnvironment& environment, QEasingCurve easing,
                                     double seconds)
    : ContentTransition(
          owner, environment,
          [easing, duration = std::max(seconds, 1e-3)](double elapsed) {
              return easing.valueForProgress(std::clamp(elapsed / duration, 0.0, 1.0));
          },
          std::max(seconds, 1e-3)) {}

ContentTransition::ContentTransition(QWidget& owner, const ViewEnvironment& environment,
                                     std::function<double(double)> curve, double duration)
    : QObject(&owner), owner_(owner), environment_(environment), timeline_(environment.timeline()),
      curve_(std::move(curve)), duration_(duration) {
    owner_.installEventFilter(this);
    connect(&timeline_, &AnimationTimeline::frame, this, &ContentTransition::frame);
    connect(&environment_, &ViewEnvironment::reduceMotionChanged, this, [this](bool reduce) {
        if (reduce) finish();
    });
}

// Releasing here keeps the timeline from holding frame requests for this object once it is gone,
// even when destroyed mid-play.
ContentTransition::~ContentTransition() { timeline_.releaseFrames(this); }

bool ContentTransition::mayPlay() const { return owner_.isVisible() && !environment_.reduceMotion(); }

bool ContentTransition::start() {
    if (!mayPlay()) {
        // A start that may not play still ends a transition in progress, so the view paints its
        // final content.
        finish();
        return false;
    }
    started_ = timeline_.now();
    running_ = true;
    timeline_.requestFrames(this);
    owner_.update();
    return true;
}

void ContentTransition::finish() {
    if (!running_) return;
    running_ = false;
    timeline_.releaseFrames(this);
    owner_.update();
}

double ContentTransition::progress() const {
    // Not running reads as complete, so a view painting between transitions shows the new content
    // fully.
    if (!running_) return 1;
    // The clamp keeps a spring's overshoot, or an easing past its end, inside 0 to 1.
    return std::clamp(curve_(timeline_.now() - started_), 0.0, 1.0);
}

void ContentTransition::frame() {
    if (!running_) return;
    if (timeline_.now() - started_ >= duration_)
        finish();
    else
        owner_.update();
}

bool ContentTransition::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &owner_ && running_ && event->type() == QEvent::Hide) finish();
    return QObject::eventFilter(watched, event);
}

} // namespace ruvo
