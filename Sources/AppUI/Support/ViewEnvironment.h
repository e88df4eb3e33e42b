#pragma once

#include <QEvent>
#include <QVariant>

class QWidget;

namespace ruvo {

// Values a container hands down to every view below it (whether Option forces stops, whether glyph
// motion is paused): set on the container, read by a widget from its nearest ancestor (itself
// included) that sets them. A change sends `changeEvent()` to every widget below the container, so
// readers can look again; a widget moved under another container looks again on its own.
namespace ViewEnvironment {

// Whether a stop forces, while the owner's Option key is held; false by default.
inline constexpr const char* isForcing = "ruvo.isForcing";
// Whether glyph motion stops, while a container hides its content; false by default.
inline constexpr const char* glyphAnimationsPaused = "ruvo.glyphAnimationsPaused";
// Whether nothing may move at all; false by default.
inline constexpr const char* reduceMotion = "ruvo.reduceMotion";

void set(QWidget* container, const char* key, const QVariant& value);
// The nearest value upwards from `widget`; invalid when no ancestor sets it.
QVariant value(const QWidget* widget, const char* key);
// A Boolean value; false when unset.
bool flag(const QWidget* widget, const char* key);

// The event type that announces a change.
QEvent::Type changeEvent();

} // namespace ViewEnvironment

} // namespace ruvo
