#pragma once

class QWidget;

namespace ruvo {

// Decoration that assistive technologies are told is not there (glyphs, the glyph button of a row
// whose switch already carries the action).
namespace AccessibilityHiding {

// Call before the widget is first shown to assistive technologies, as in its constructor.
void hide(QWidget* widget);

} // namespace AccessibilityHiding

} // namespace ruvo
