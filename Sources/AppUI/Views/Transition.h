#pragma once

#include <functional>

class QWidget;

namespace ruvo {

class AnimationTimeline;

// How parts of the popover come and go: a fade of the whole part with the rows' spring on the views'
// timeline, played only while the part's window is on screen and motion is not reduced; otherwise the
// change is immediate. A fade ends at once when its part hides.
namespace Transition {

// Shows `widget`, fading it in.
void appear(QWidget* widget, AnimationTimeline& timeline);
// Fades `widget` out, then hides it and calls `done` (at once when nothing plays).
void disappear(QWidget* widget, AnimationTimeline& timeline, std::function<void()> done = {});
// Whether a change to `widget` plays a motion now.
bool animates(const QWidget* widget);
// Whether a fade of `widget` is under way.
bool isFading(const QWidget* widget);

} // namespace Transition

} // namespace ruvo
