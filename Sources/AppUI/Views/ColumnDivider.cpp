/*
 * Paints a fixed one-pixel-wide strip that stretches vertically, filled with the palette's primary
 * colour at the opacity given at construction.
 */
#include "AppUI/Views/ColumnDivider.h"

#include "AppUI/Support/Look.h"

#include <QPainter>

namespace ruvo {

ColumnDivider::ColumnDivider(double opacity, QWidget* parent) : QWidget(parent), opacity_(opacity) {
    setObjectName("divider");
    setFixedWidth(1);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
}

void ColumnDivider::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Look::withOpacity(Look::primary(palette()), opacity_));
}

} // namespace ruvo
