/*
 * Measures and draws text whose digits each take one fixed cell: the advance of the font's widest
 * digit, so a number keeps its width as its digits change. runs cuts the text into digit and
 * non-digit stretches. forEachRun walks those stretches and splits digit stretches into single
 * characters. width and draw both go through forEachRun, so the width measured is the sum of the
 * same pieces that get drawn.
 */
#include "DesktopKit/TabularDigits.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QRectF>

#include <algorithm>

namespace ruvo::TabularDigits {
namespace {

double digitWidth(const QFontMetricsF& metrics) {
    double widest = 0;
    // Found again at each call from the given metrics: if '4' is the widest digit at 7.2, every
    // digit cell is 7.2.
    for (char digit = '0'; digit <= '9'; ++digit) widest = std::max(widest, metrics.horizontalAdvance(QChar(digit)));
    return widest;
}

// Calls `run` for each piece of `text`: a digit, or a stretch without digits.
template <typename Run>
void forEachRun(const QString& text, Run run) {
    for (const QString& stretch : runs(text)) {
        // runs only ever yields non-empty stretches, so index 0 always exists.
        if (!stretch[0].isDigit()) {
            run(stretch, false);
            continue;
        }
        for (qsizetype i = 0; i < stretch.size(); ++i) run(stretch.mid(i, 1), true);
    }
}

} // namespace

std::vector<QString> runs(const QString& text) {
    std::vector<QString> result;
    // end always passes i by at least one, since text[i] matches its own kind; "v12a" gives "v",
    // "12", "a".
    for (qsizetype i = 0; i < text.size();) {
        qsizetype end = i;
        bool digits = text[i].isDigit();
        while (end < text.size() && text[end].isDigit() == digits) ++end;
        result.push_back(text.mid(i, end - i));
        i = end;
    }
    return result;
}

double width(const QFontMetricsF& metrics, const QString& text) {
    double cell = digitWidth(metrics);
    double width = 0;
    forEachRun(text,
               [&](const QString& piece, bool digit) { width += digit ? cell : metrics.horizontalAdvance(piece); });
    return width;
}

void draw(QPainter& painter, double left, const QRectF& line, const QString& text) {
    QFontMetricsF metrics(painter.font());
    double cell = digitWidth(metrics);
    double x = left;
    forEachRun(text, [&](const QString& piece, bool digit) {
        double width = digit ? cell : metrics.horizontalAdvance(piece);
        // The box is one unit wider than the piece's advance; a digit is centred in its cell, and
        // other text starts at its left.
        painter.drawText(QRectF(x, line.top(), width + 1, line.height()),
                         (digit ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter | Qt::TextSingleLine, piece);
        x += width;
    });
}

} // namespace ruvo::TabularDigits
