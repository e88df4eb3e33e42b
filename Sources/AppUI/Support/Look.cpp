/*
 * Stateless helpers shared by the views for fonts, colours, row backgrounds and motion curves.
 * Each text style maps to a pixel size and weight through textSize, which the QFont overload of
 * font builds on. The widget overload hands sizing to TextFont::sized with the widget's vertical
 * logical DPI, so fractions survive. Rows are painted by building a continuous-corner path with
 * continuousRoundedRect and filling it with a colour, usually one from rowFillColour.
 */
#include "AppUI/Support/Look.h"

#include "DesktopKit/CategoryLook.h"
#include "Drawing/TextFont.h"

#include <QBoxLayout>
#include <QPainter>
#include <QTextDocument>
#include <QWidget>

#include <algorithm>

namespace ruvo::Look {

QColor tint(const CategoryTint& tint, const QPalette& palette) { return CategoryLook::colour(tint, palette); }

QFont font(const QFont& base, double pixelSize, QFont::Weight weight) {
    QFont result = base;
    // Rounds half up for positive sizes: 10.5 becomes 11, and 9.4 becomes 9.
    result.setPixelSize(int(pixelSize + 0.5));
    result.setWeight(weight);
    return result;
}

TextSize textSize(TextStyle style) {
    switch (style) {
    case TextStyle::title: return {13, QFont::Medium};
    case TextStyle::detail: return {11, QFont::Normal};
    case TextStyle::sectionTitle: return {11, QFont::Medium};
    case TextStyle::caption: return {10, QFont::Normal};
    }
    // Reached only for a value outside the enumerators; it falls back to the detail size.
    return {11, QFont::Normal};
}

QFont font(const QFont& base, TextStyle style) {
    TextSize size = textSize(style);
    return font(base, size.pixelSize, size.weight);
}

QFont font(const QWidget& widget, double pixelSize, QFont::Weight weight) {
    return TextFont::sized(widget.font(), pixelSize, weight, widget.logicalDpiY());
}

// For example, a stack spacing of 6 and a minimum of 10 add a 16-pixel spacing.
void addFlexibleSpace(QBoxLayout& stack, int minimum) { stack.addSpacing(stack.spacing() + minimum); }

QVBoxLayout* stack(QWidget* widget, int spacing) {
    auto* layout = new QVBoxLayout(widget);
    // No margins, so the stack reaches the widget's edges.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

QString plainToolTip(const QString& text) {
    // Text that Qt would not read as rich text is returned unchanged. Other text is escaped and
    // wrapped in a paragraph whose pre-wrap style keeps its spaces and line breaks.
    if (!Qt::mightBeRichText(text)) return text;
    return QStringLiteral("<p style='white-space:pre-wrap'>") + text.toHtmlEscaped() + QStringLiteral("</p>");
}

QColor rowFillColour(RowFill fill, const QPalette& palette, const QColor& linkTint) {
    switch (fill) {
    // A transparent fill lets paintRowBackground skip painting entirely unless an outline is asked
    // for.
    case RowFill::none: return Qt::transparent;
    case RowFill::hovered: return withOpacity(primary(palette), 0.045);
    case RowFill::expanded: return withOpacity(primary(palette), 0.07);
    case RowFill::linked: return withOpacity(linkTint, 0.12);
    case RowFill::dropTarget: return withOpacity(accent(palette), 0.16);
    }
    return Qt::transparent;
}

QPainterPath continuousRoundedRect(const QRectF& rect, double radius) {
    QPainterPath path;
    if (rect.isEmpty()) return path;
    // Each corner is one cubic that starts 1.528 radii before the corner, with its control points
    // close to the corner: the curve leaves the sides with almost no curvature.
    double reach = std::min({radius * 1.528, rect.width() / 2, rect.height() / 2});
    // The control distance keeps the same ratio to the reach: a reach of 6 gives about 1.068.
    double control = reach * (0.272 / 1.528);
    double l = rect.left(), t = rect.top(), r = rect.right(), b = rect.bottom();
    // The path starts just after the top-left corner and runs clockwise on screen, ending where it
    // began.
    path.moveTo(l + reach, t);
    path.lineTo(r - reach, t);
    path.cubicTo(r - control, t, r, t + control, r, t + reach);
    path.lineTo(r, b - reach);
    path.cubicTo(r, b - control, r - control, b, r - reach, b);
    path.lineTo(l + reach, b);
    path.cubicTo(l + control, b, l, b - control, l, b - reach);
    path.lineTo(l, t + reach);
    path.cubicTo(l, t + control, l + control, t, l + reach, t);
    path.closeSubpath();
    return path;
}

void paintRowBackground(QPainter& painter, const QRectF& rect, const QColor& fill, bool outline,
                        const QColor& outlineColour) {
    // With nothing visible to draw, the painter is left untouched.
    if (fill.alpha() == 0 && !outline) return;
    // Saving and restoring keeps the caller's render hints, pen and brush.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape = continuousRoundedRect(rect, rowCornerRadius);
    painter.fillPath(shape, fill);
    if (outline) {
        painter.setPen(QPen(outlineColour, 1));
        painter.setBrush(Qt::NoBrush);
        // Inset by half a pixel so the 1-pixel pen falls on whole pixels inside the row, with the
        // radius reduced by the same half.
        painter.drawPath(continuousRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), rowCornerRadius - 0.5));
    }
    painter.restore();
}

SpringCurve rowSpring() { return SpringCurve(0.22, 0.85); }

SpringCurve defaultSpring() { return SpringCurve(0.55, 1); }

QEasingCurve highlightEasing() { return QEasingCurve(QEasingCurve::OutCubic); }

} // namespace ruvo::Look
