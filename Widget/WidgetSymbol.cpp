/*
 * Paints one symbol of the icon set, with an optional glow, and animates a change from one symbol
 * to another. replaceFrom keeps the old style and starts a WidgetMotion. paintEvent then reads the
 * motion's progress: at 1 it paints the current style alone, otherwise it hands both styles to
 * WidgetMotion::paintReplace. The static paint serves both paths and multiplies its opacities by
 * whatever opacity the painter already carries.
 */
#include "Widget/WidgetSymbol.h"

#include "Drawing/Shadow.h"
#include "Widget/WidgetMotion.h"

#include <QPaintDevice>
#include <QPainter>

#include <cmath>

namespace ruvo {

WidgetSymbol::WidgetSymbol(Style style, QWidget* parent)
    : QWidget(parent), style_(std::move(style)), motion_(new WidgetMotion(*this)) {
    setFixedSize(sizeHint());
    // Mouse events go to the widget beneath instead of the symbol.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void WidgetSymbol::setStyle(Style style) {
    if (style == style_) return;
    style_ = std::move(style);
    // The frame's height follows the point size, so a new style can resize the symbol.
    setFixedSize(sizeHint());
    update();
}

void WidgetSymbol::replaceFrom(Style previous) {
    // A change of colour, weight or opacity alone does not animate.
    if (previous.name == style_.name) return;
    previous_ = std::move(previous);
    motion_->start();
}

bool WidgetSymbol::isReplacing() const { return motion_->isRunning(); }

QSize WidgetSymbol::sizeHint() const { return {int(frameWidth), int(std::ceil(Symbols::boxSide(style_.pointSize)))}; }

void WidgetSymbol::paint(QPainter& painter, const Style& style, QPointF centre) {
    painter.save();
    // Under the opacity of a change that plays.
    const double base = painter.opacity();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    Symbols::Variant variant;
    variant.weight = style.weight;
    if (style.shadow && style.shadow->alpha() > 0) {
        double ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
        QImage shape = Symbols::image(style.name, style.pointSize, Qt::black, ratio, variant);
        if (!shape.isNull()) {
            double radius = shadowRadius * ratio;
            // With a device ratio of 2, the radius is 6 device pixels and the margin is ceil(9) =
            // 9, so the drawn square grows by 2 × 9 / 2 = 9 points.
            int margin = int(std::ceil(radius * 1.5));
            QImage glow = Shadow::of(shape, *style.shadow, radius, margin);
            double side = Symbols::boxSide(style.pointSize) + 2.0 * margin / ratio;
            painter.setOpacity(base * style.shadow->alphaF());
            painter.drawImage(QRectF(centre.x() - side / 2, centre.y() - side / 2, side, side), glow);
        }
    }
    painter.setOpacity(base * style.opacity);
    Symbols::paint(painter, style.name, centre, style.pointSize, style.colour, variant);
    painter.restore();
}

void WidgetSymbol::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QPointF centre = QRectF(rect()).center();
    // Progress is 1 whenever no replacement is playing, so the current style is painted alone.
    if (motion_->progress() >= 1) {
        paint(painter, style_, centre);
        return;
    }
    WidgetMotion::paintReplace(
        painter, motion_->progress(), centre, [&](QPainter& p) { paint(p, previous_, centre); },
        [&](QPainter& p) { paint(p, style_, centre); });
}

} // namespace ruvo
