#include "Widget/WidgetText.h"

#include "Widget/WidgetLook.h"
#include "Widget/WidgetMotion.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace ruvo {

WidgetText::WidgetText(QString text, double pixelSize, QFont::Weight weight, QColor colour, QWidget* parent)
    : QWidget(parent), text_(std::move(text)), pixelSize_(pixelSize), weight_(weight), colour_(colour),
      motion_(new WidgetMotion(*this)) {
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

void WidgetText::rollFrom(QString previous) {
    if (previous == text_) return;
    previous_ = std::move(previous);
    motion_->start();
}

bool WidgetText::isRolling() const { return motion_->isRunning(); }

TextFont::Scaled WidgetText::textFont() const { return WidgetLook::font(*this, pixelSize_, weight_); }

QSize WidgetText::sizeHint() const {
    TextFont::Scaled font = textFont();
    QFontMetricsF metrics(font.font);
    return {int(std::ceil(metrics.horizontalAdvance(text_) * font.scale)),
            int(std::ceil(metrics.height() * font.scale))};
}

QSize WidgetText::minimumSizeHint() const { return {0, sizeHint().height()}; }

void WidgetText::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange) updateGeometry();
    QWidget::changeEvent(event);
}

void WidgetText::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    TextFont::Scaled font = textFont();
    painter.setPen(colour_);
    double progress = motion_->progress();
    // Counting up: the old text leaves upwards, the new one comes from below.
    if (progress < 1) painter.setClipRect(rect());
    // The font has a whole pixel size; the painter brings it to the size asked for.
    painter.scale(font.scale, font.scale);
    painter.setFont(font.font);
    const QRectF area(0, 0, width() / font.scale, height() / font.scale);
    if (progress >= 1) {
        paintLine(painter, area, text_, 0, 1);
        return;
    }
    paintLine(painter, area, previous_, -progress * area.height(), 1 - progress);
    paintLine(painter, area, text_, (1 - progress) * area.height(), progress);
}

void WidgetText::paintLine(QPainter& painter, const QRectF& area, const QString& text, double offset,
                           double opacity) const {
    if (opacity <= 0) return;
    QFontMetricsF metrics(painter.font());
    QString shown = metrics.elidedText(text, Qt::ElideRight, area.width());
    painter.setOpacity(opacity);
    painter.drawText(area.translated(0, offset), int(alignment_) | Qt::TextSingleLine, shown);
    painter.setOpacity(1);
}

} // namespace ruvo
