/*
 * Sets up the widget's text line. It ignores the pointer, has a colour of its own, shrinks to
 * nothing and changes by rolling on a WidgetMotion, so a change animates only while the line is on
 * screen.
 */
#include "Widget/WidgetText.h"

#include "Widget/WidgetMotion.h"

namespace ruvo {

WidgetText::WidgetText(const QString& text, double pixelSize, QFont::Weight weight, QColor colour, QWidget* parent)
    : TextLine(pixelSize, weight, Tone::primary, parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setColour(colour);
    setShrink(Shrink::toNothing);
    TextLine::setText(text, false);
    setChange(Change::roll, new WidgetMotion(*this));
}

void WidgetText::setText(const QString& text) { TextLine::setText(text, false); }

} // namespace ruvo
