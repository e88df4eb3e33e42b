/*
 * Draws plain text one line per line break, in a font built from the pixel size and weight and in
 * the tone's colour from the palette. setText keeps the accessible text in step and asks for a new
 * layout, since the size hint is measured from the text; tone and alignment changes only repaint.
 * Lines wider than the content area end in an ellipsis and are never wrapped.
 */
#include "AppUI/Views/PlainLabel.h"

#include "AppUI/Support/AccessibleText.h"
#include "AppUI/Support/Look.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace ruvo {

PlainLabel::PlainLabel(double pixelSize, QFont::Weight weight, Tone tone, QWidget* parent)
    : QWidget(parent), pixelSize_(pixelSize), weight_(weight), tone_(tone) {
    // Starts with empty accessible text; setText replaces it on each change.
    AccessibleText::setStaticText(this, QString());
    // The height is held to the hint, one font height per line.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void PlainLabel::setText(const QString& text) {
    if (text == text_) return;
    text_ = text;
    AccessibleText::setStaticText(this, text_);
    updateGeometry();
    update();
}

void PlainLabel::setTone(Tone tone) {
    if (tone == tone_) return;
    tone_ = tone;
    update();
}

void PlainLabel::setLineAlignment(Qt::Alignment alignment) {
    alignment_ = alignment;
    update();
}

QFont PlainLabel::textFont() const { return Look::font(*this, pixelSize_, weight_); }

QColor PlainLabel::textColour() const { return ViewTextLine::colour(tone_, palette()); }

QSize PlainLabel::sizeHint() const {
    QFontMetricsF metrics(textFont());
    double width = 0;
    const QStringList lines = text_.split(QLatin1Char('\n'));
    for (const QString& line : lines) width = std::max(width, metrics.horizontalAdvance(line));
    QMargins margins = contentsMargins();
    return QSize(int(std::ceil(width)) + margins.left() + margins.right(),
                 int(std::ceil(metrics.height() * double(lines.size()))) + margins.top() + margins.bottom());
}

QSize PlainLabel::minimumSizeHint() const {
    QSize hint = sizeHint();
    // The width may shrink to 20, or to the text's own width if that is less.
    return QSize(std::min(hint.width(), 20), hint.height());
}

void PlainLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QFont font = textFont();
    painter.setFont(font);
    painter.setPen(textColour());
    QFontMetricsF metrics(font);
    QRectF area = contentsRect();
    double y = area.top();
    for (const QString& line : text_.split(QLatin1Char('\n'))) {
        QString shown = metrics.elidedText(line, Qt::ElideRight, area.width());
        double width = metrics.horizontalAdvance(shown);
        double x = area.left();
        // Centre takes precedence when both centre and right are set.
        if (alignment_ & Qt::AlignHCenter)
            x = area.left() + (area.width() - width) / 2;
        else if (alignment_ & Qt::AlignRight)
            x = area.right() - width;
        painter.drawText(QPointF(x, y + metrics.ascent()), shown);
        y += metrics.height();
    }
}

} // namespace ruvo
