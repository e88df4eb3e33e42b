#include "AppUI/Support/Look.h"

#include "DesktopKit/CategoryLook.h"
#include "Drawing/TextFont.h"

#include <QBoxLayout>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextDocument>
#include <QWidget>

#include <algorithm>

namespace ruvo::Look {

QColor tint(const CategoryTint& tint, const QPalette& palette) { return CategoryLook::colour(tint, palette); }

QFont font(const QFont& base, double pixelSize, QFont::Weight weight) {
    QFont result = base;
    result.setPixelSize(int(pixelSize + 0.5));
    result.setWeight(weight);
    return result;
}

QFont font(const QFont& base, TextStyle style) {
    switch (style) {
    case TextStyle::title: return font(base, 13, QFont::Medium);
    case TextStyle::detail: return font(base, 11);
    case TextStyle::sectionTitle: return font(base, 11, QFont::Medium);
    case TextStyle::caption: return font(base, 10);
    }
    return base;
}

QFont font(const QWidget& widget, double pixelSize, QFont::Weight weight) {
    return TextFont::sized(widget.font(), pixelSize, weight, widget.logicalDpiY());
}

std::vector<QString> digitRuns(const QString& text) {
    std::vector<QString> result;
    for (qsizetype i = 0; i < text.size();) {
        qsizetype end = i;
        bool digits = text[i].isDigit();
        while (end < text.size() && text[end].isDigit() == digits) ++end;
        result.push_back(text.mid(i, end - i));
        i = end;
    }
    return result;
}

namespace {

double digitWidth(const QFontMetricsF& metrics) {
    double widest = 0;
    for (char digit = '0'; digit <= '9'; ++digit) widest = std::max(widest, metrics.horizontalAdvance(QChar(digit)));
    return widest;
}

// Calls `run` for each piece of `text`: a digit, or a stretch without digits.
template <typename Run>
void forEachRun(const QString& text, Run run) {
    for (const QString& stretch : digitRuns(text)) {
        if (!stretch[0].isDigit()) {
            run(stretch, false);
            continue;
        }
        for (qsizetype i = 0; i < stretch.size(); ++i) run(stretch.mid(i, 1), true);
    }
}

} // namespace

double tabularWidth(const QFontMetricsF& metrics, const QString& text) {
    double cell = digitWidth(metrics);
    double width = 0;
    forEachRun(text,
               [&](const QString& piece, bool digit) { width += digit ? cell : metrics.horizontalAdvance(piece); });
    return width;
}

void drawTabular(QPainter& painter, double left, const QRectF& line, const QString& text) {
    QFontMetricsF metrics(painter.font());
    double cell = digitWidth(metrics);
    double x = left;
    forEachRun(text, [&](const QString& piece, bool digit) {
        double width = digit ? cell : metrics.horizontalAdvance(piece);
        painter.drawText(QRectF(x, line.top(), width + 1, line.height()),
                         (digit ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter | Qt::TextSingleLine, piece);
        x += width;
    });
}

void addFlexibleSpace(QBoxLayout& stack, int minimum) { stack.addSpacing(stack.spacing() + minimum); }

QVBoxLayout* stack(QWidget* widget, int spacing) {
    auto* layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

QString plainToolTip(const QString& text) {
    if (!Qt::mightBeRichText(text)) return text;
    return QStringLiteral("<p style='white-space:pre-wrap'>") + text.toHtmlEscaped() + QStringLiteral("</p>");
}

QColor rowFillColour(RowFill fill, const QPalette& palette, const QColor& linkTint) {
    switch (fill) {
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
    double control = reach * (0.272 / 1.528);
    double l = rect.left(), t = rect.top(), r = rect.right(), b = rect.bottom();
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
    if (fill.alpha() == 0 && !outline) return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape = continuousRoundedRect(rect, rowCornerRadius);
    painter.fillPath(shape, fill);
    if (outline) {
        painter.setPen(QPen(outlineColour, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(continuousRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), rowCornerRadius - 0.5));
    }
    painter.restore();
}

SpringCurve rowSpring() { return SpringCurve(0.22, 0.85); }

SpringCurve defaultSpring() { return SpringCurve(0.55, 1); }

QEasingCurve highlightEasing() { return QEasingCurve(QEasingCurve::OutCubic); }

} // namespace ruvo::Look
