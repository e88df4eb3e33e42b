/*
 * Paints a divider one pixel wide that fills its height. It uses its own colour once one is set,
 * otherwise the palette's primary colour, always at the opacity given at construction.
 */
#include "DesktopKit/ColumnDivider.h"

#include "Drawing/LookColours.h"

#include <QPainter>

namespace ruvo {

ColumnDivider::ColumnDivider(double opacity, QWidget* parent) : QWidget(parent), opacity_(opacity) {
    setObjectName("divider");
    setFixedWidth(1);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
}

void ColumnDivider::setColour(QColor colour) {
    colour_ = colour;
    update();
}

void ColumnDivider::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Without a colour of its own the palette is read at every paint, so a palette change shows at
    // the next repaint.
    painter.fillRect(rect(), Look::withOpacity(colour_.value_or(Look::primary(palette())), opacity_));
}

} // namespace ruvo
