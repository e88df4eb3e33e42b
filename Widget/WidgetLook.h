#pragma once

#include "Drawing/TextFont.h"

#include <QColor>
#include <QFont>
#include <QPalette>

class QWidget;

namespace ruvo {

// The widget's own look: always the dark scheme, whatever the desktop's appearance.
namespace WidgetLook {

// The dark palette every part of the widget is drawn with.
const QPalette& palette();
// The text colours of that palette.
QColor primary();
QColor secondary();
QColor tertiary();
QColor accent();
QColor orange();
// The widget's font at a pixel size that keeps its fraction (11.5, 9.5).
TextFont::Scaled font(const QWidget& widget, double pixelSize, QFont::Weight weight = QFont::Normal);

} // namespace WidgetLook

} // namespace ruvo
