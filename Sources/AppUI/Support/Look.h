#pragma once

#include "AppUI/Support/CategoryStyle.h"
#include "AppUI/Support/SpringCurve.h"
#include "Drawing/LookColours.h"

#include <QColor>
#include <QEasingCurve>
#include <QFont>
#include <QPainterPath>
#include <QPalette>
#include <QRectF>
#include <QString>

class QBoxLayout;
class QVBoxLayout;
class QPainter;
class QWidget;

namespace ruvo {

// The shared look of every view: colours from the widget's palette (so light and dark follow it),
// text styles in the widget's font, row backgrounds and the standard motions.
namespace Look {

// A category's tint as a colour; the semantic secondary tint follows the palette.
QColor tint(const CategoryTint& tint, const QPalette& palette);

// The text styles of rows and sections, in the widget's own font family at the given pixel sizes.
enum class TextStyle {
    title,        // 13, medium
    detail,       // 11, regular
    sectionTitle, // 11, medium
    caption,      // 10, regular
};
// A text style's pixel size and weight.
struct TextSize {
    double pixelSize;
    QFont::Weight weight;
};
TextSize textSize(TextStyle style);
// Whole pixel sizes: a fraction is rounded (the widget form below keeps it).
QFont font(const QFont& base, double pixelSize, QFont::Weight weight = QFont::Normal);
QFont font(const QFont& base, TextStyle style);
// The widget's font at a pixel size that keeps its fraction (10.5, 9.5) at the widget's resolution.
QFont font(const QWidget& widget, double pixelSize, QFont::Weight weight = QFont::Normal);

// A flexible space of at least `minimum` between two elements of a stack whose stretching element
// stands before it. Qt puts no spacing next to a spacer, so the stack's spacing is added on both sides.
void addFlexibleSpace(QBoxLayout& stack, int minimum);
// A vertical stack filling `widget`, without margins.
QVBoxLayout* stack(QWidget* widget, int spacing);

// A tooltip that shows `text` as it stands: Qt reads tooltips that look like markup as rich text.
QString plainToolTip(const QString& text);

// The background of item, group and Claude session rows, first that applies.
enum class RowFill {
    none,
    hovered,    // primary at 0.045
    expanded,   // primary at 0.07
    linked,     // the Claude tint at 0.12, lit by the link focus
    dropTarget, // accent at 0.16 with a 1-point accent outline at 0.6
};
constexpr double rowCornerRadius = 8;
QColor rowFillColour(RowFill fill, const QPalette& palette, const QColor& linkTint);
// A rounded rectangle whose corners ease into the straight sides, like continuous corners.
QPainterPath continuousRoundedRect(const QRectF& rect, double radius);
// Fills the row's rounded rectangle with `fill` (its colour given, so that a fade can pass a
// colour between two fills) and draws the drop-target outline when asked.
void paintRowBackground(QPainter& painter, const QRectF& rect, const QColor& fill, bool outline = false,
                        const QColor& outlineColour = {});

// Motions: rows expand, collapse, show errors and take drops inside this spring; highlights change
// with an ease-out of 0.12 s; unfolded parts fade while moving 4 points.
SpringCurve rowSpring();
// The default animation of content changes (numbers counting, texts replaced).
SpringCurve defaultSpring();
constexpr int highlightDuration = 120; // milliseconds
QEasingCurve highlightEasing();
constexpr double unfoldOffset = 4;

} // namespace Look

} // namespace ruvo
