#include "AppUI/Support/TextLine.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace ruvo {

TextLine::TextLine(Look::TextStyle style, Tone tone, QWidget* parent) : QWidget(parent), style_(style), tone_(tone) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void TextLine::setText(const QString& text) {
    // One line: breaks would otherwise widen nothing and cut the text at once.
    QString line = text;
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    if (line == text_) return;
    text_ = line;
    updateGeometry();
    update();
}

void TextLine::setStyle(Look::TextStyle style) {
    style_ = style;
    updateGeometry();
    update();
}

void TextLine::setTone(Tone tone) {
    tone_ = tone;
    update();
}

void TextLine::setAlignment(Qt::Alignment alignment) {
    alignment_ = alignment;
    update();
}

void TextLine::setElideMode(Qt::TextElideMode mode) {
    elideMode_ = mode;
    update();
}

QFont TextLine::textFont() const { return Look::font(font(), style_); }

QColor TextLine::colour(Tone tone, const QPalette& palette) {
    switch (tone) {
    case Tone::primary: return Look::primary(palette);
    case Tone::secondary: return Look::secondary(palette);
    case Tone::tertiary: return Look::tertiary(palette);
    case Tone::quaternary: return Look::withOpacity(Look::primary(palette), 0.16);
    case Tone::accent: return Look::accent(palette);
    }
    return Look::primary(palette);
}

QColor TextLine::textColour() const { return colour(tone_, palette()); }

QString TextLine::shownText() const {
    return QFontMetricsF(textFont()).elidedText(text_, elideMode_, contentsRect().width());
}

QSize TextLine::sizeHint() const {
    QFontMetricsF metrics(textFont());
    QMargins margins = contentsMargins();
    return QSize(int(std::ceil(metrics.horizontalAdvance(text_))) + margins.left() + margins.right(),
                 int(std::ceil(metrics.height())) + margins.top() + margins.bottom());
}

QSize TextLine::minimumSizeHint() const {
    // Shrinks to an ellipsis, but a text narrower than one (a separator dot) keeps its own width.
    QFontMetricsF metrics(textFont());
    QMargins margins = contentsMargins();
    double width = std::min(metrics.horizontalAdvance(QStringLiteral("\u2026")), metrics.horizontalAdvance(text_));
    return QSize(int(std::ceil(width)) + margins.left() + margins.right(),
                 int(std::ceil(metrics.height())) + margins.top() + margins.bottom());
}

void TextLine::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setFont(textFont());
    painter.setPen(textColour());
    painter.drawText(contentsRect(), int(alignment_) | Qt::TextSingleLine, shownText());
}

void TextLine::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange) updateGeometry();
    QWidget::changeEvent(event);
}

} // namespace ruvo
