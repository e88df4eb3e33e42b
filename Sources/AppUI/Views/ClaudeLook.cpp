#include "AppUI/Views/ClaudeLook.h"

#include "AppUI/Glyph/CategoryStyle.h"
#include "AppUI/Support/Look.h"

#include <QTextDocument>
#include <QWidget>

namespace ruvo::ClaudeLook {
namespace {

bool isDark(const QPalette& palette) { return palette.color(QPalette::Window).lightnessF() < 0.5; }

} // namespace

QColor tint(const QPalette& palette, Language language) {
    return Look::tint(CategoryStyle::of(claudeSessionCategory, language).tint, palette);
}

QColor orange(const QPalette& palette) { return isDark(palette) ? QColor(255, 159, 10) : QColor(255, 149, 0); }

QColor green(const QPalette& palette) { return isDark(palette) ? QColor(48, 209, 88) : QColor(52, 199, 89); }

QString plainToolTip(const QString& text) {
    if (!Qt::mightBeRichText(text)) return text;
    return QStringLiteral("<p style='white-space:pre-wrap'>") + text.toHtmlEscaped() + QStringLiteral("</p>");
}

QFont font(const QWidget& widget, double pixelSize, QFont::Weight weight) {
    QFont result = widget.font();
    // Pixel sizes are whole numbers in Qt; a point size reaches the fraction at the widget's resolution.
    result.setPointSizeF(pixelSize * 72.0 / widget.logicalDpiY());
    result.setWeight(weight);
    return result;
}

} // namespace ruvo::ClaudeLook
