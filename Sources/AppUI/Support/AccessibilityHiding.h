#pragma once

class QObject;
class QWidget;

namespace ruvo {

// Decoration that assistive technologies are told is not there (glyphs, the glyph button of a row
// whose switch already carries the action).
namespace AccessibilityHiding {

// Call before the widget is first shown to assistive technologies, as in its constructor.
void hide(QWidget* widget);
bool isHidden(const QObject* object);

} // namespace AccessibilityHiding

} // namespace ruvo
