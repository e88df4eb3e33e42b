#include "Widget/WidgetText.h"

#include "Widget/WidgetLook.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace ruvo {

WidgetText::WidgetText(QString text, double pixelSize, QFont::Weight weight, QColor colour, QWidget* parent)
    : QWidget(parent), text_(std::move(text)), pixelSize_(pixelSize), weight_(weight), colour_(colour) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setAccessibleName(text_);
}

void WidgetText::setText(QString text) {
    if (text == text_) return;
    text_ = std::move(text);
    setAccessibleName(text_);
    updateGeometry();
    update();
}

void WidgetText::setAlignment(Qt::Alignment alignment) {
    alignment_ = alignment;
    update();
}

QFont WidgetText::textFont() const { return WidgetLook::font(*this, pixelSize_, weight_); }

QSize WidgetText::sizeHint() const {
    QFontMetricsF metrics(textFont());
    return {int(std::ceil(metrics.horizontalAdvance(text_))), int(std::ceil(metrics.height()))};
}

QSize WidgetText::minimumSizeHint() const { return {0, sizeHint().height()}; }

void WidgetText::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange) updateGeometry();
    QWidget::changeEvent(event);
}

void WidgetText::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    QFont font = textFont();
    painter.setFont(font);
    painter.setPen(colour_);
    QFontMetricsF metrics(font);
    QString shown = metrics.elidedText(text_, Qt::ElideRight, width());
    painter.drawText(QRectF(rect()), int(alignment_) | Qt::TextSingleLine, shown);
}

} // namespace ruvo
