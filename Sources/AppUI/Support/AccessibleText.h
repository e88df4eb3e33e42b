#pragma once

#include <QString>

class QWidget;

namespace ruvo {

// Texts and symbols the views paint themselves, told to assistive technologies: a widget that paints words reads
// as static text with those words; a button that paints only a symbol reads as its name.
namespace AccessibleText {

// `widget` reads as static text saying `text`. Call it first in the widget's constructor, before anything asks for
// the widget's accessible interface, and again whenever the words change.
void setStaticText(QWidget* widget, const QString& text);

// The words of a help text (tooltip), which may be rich text.
QString plainWords(const QString& helpText);

} // namespace AccessibleText

} // namespace ruvo
