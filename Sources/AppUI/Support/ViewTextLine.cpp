/*
 * Builds a text line sized from a shared text style and read as static text. Non-immediate changes
 * get a ContentTransition on the given environment with the default spring.
 */
#include "AppUI/Support/ViewTextLine.h"

#include "AppUI/Support/AccessibleText.h"
#include "AppUI/Support/ContentTransition.h"

namespace ruvo {

ViewTextLine::ViewTextLine(Look::TextStyle style, Tone tone, QWidget* parent)
    : TextLine(Look::textSize(style).pixelSize, Look::textSize(style).weight, tone, parent) {
    // Empty until describe supplies the text.
    AccessibleText::setStaticText(this, QString());
}

void ViewTextLine::setChange(Change change, const ViewEnvironment& environment) {
    // An immediate change gets no transition at all.
    TextLine::setChange(change, change == Change::immediate
                                    ? nullptr
                                    : new ContentTransition(*this, environment, Look::defaultSpring()));
}

void ViewTextLine::setStyle(Look::TextStyle style) {
    Look::TextSize size = Look::textSize(style);
    setFontSize(size.pixelSize, size.weight);
}

void ViewTextLine::describe(const QString& text) { AccessibleText::setStaticText(this, text); }

} // namespace ruvo
