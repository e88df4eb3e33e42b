#include "Widget/WidgetSymbol.h"

#include "Drawing/Shadow.h"

#include <QPaintDevice>
#include <QPainter>

#include <cmath>

namespace ruvo {

WidgetSymbol::WidgetSymbol(Style style, QWidget* parent) : QWidget(parent), style_(std::move(style)) {
    setFixedSize(sizeHint());
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void WidgetSymbol::setStyle(Style style) {
    if (style == style_) return;
    style_ = std::move(style);
    setFixedSize(sizeHint());
    update();
}

QSize WidgetSymbol::sizeHint() const { return {int(frameWidth), int(std::ceil(Symbols::boxSide(style_.pointSize)))}; }

void WidgetSymbol::paint(QPainter& painter, const Style& style, QPointF centre) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    Symbols::Variant variant;
    variant.weight = style.weight;
    if (style.shadow && style.shadow->alpha() > 0) {
        double ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
        QImage shape = Symbols::image(style.name, style.pointSize, Qt::black, ratio, variant);
        if (!shape.isNull()) {
            double radius = shadowRadius * ratio;
            int margin = int(std::ceil(radius * 1.5));
            QImage glow = Shadow::of(shape, *style.shadow, radius, margin);
            double side = Symbols::boxSide(style.pointSize) + 2.0 * margin / ratio;
            painter.setOpacity(style.shadow->alphaF());
            painter.drawImage(QRectF(centre.x() - side / 2, centre.y() - side / 2, side, side), glow);
        }
    }
    painter.setOpacity(style.opacity);
    Symbols::paint(painter, style.name, centre, style.pointSize, style.colour, variant);
    painter.restore();
}

void WidgetSymbol::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paint(painter, style_, QRectF(rect()).center());
}

} // namespace ruvo
