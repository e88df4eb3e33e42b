#pragma once

#include <functional>

class QWidget;

namespace ruvo {

class ViewEnvironment;

// How parts of the popover come and go: a fade of the whole part with the rows' spring on the views'
// timeline, played only while the part's window is on screen and its environment does not reduce motion;
// otherwise the change is immediate. A fade ends at once when its part hides.
namespace Transition {

// Shows `widget`, fading it in.
void appear(QWidget* widget, const ViewEnvironment& environment);
// Fades `widget` out, then hides it and calls `done` (at once when nothing plays).
void disappear(QWidget* widget, const ViewEnvironment& environment, std::function<void()> done = {});
// Whether a change to `widget` plays a motion now.
bool animates(const QWidget* widget, const ViewEnvironment& environment);
// Whether a fade of `widget` is under way.
bool isFading(const QWidget* widget);

} // namespace Transition

} // namespace ruvo
