#pragma once

#include "DesktopKit/TextLine.h"

namespace ruvo {

// The widget's text line: a colour of its own, shrinking to nothing, deaf to the pointer; its change from the
// text shown before (`changeFrom`, whose numbers count) rolls the whole line on the widget's animation, while
// the line is on screen.
class WidgetText : public TextLine {
    Q_OBJECT

public:
    WidgetText(const QString& text, double pixelSize, QFont::Weight weight, QColor colour, QWidget* parent = nullptr);

    // The text changes at once.
    void setText(const QString& text);
};

} // namespace ruvo
