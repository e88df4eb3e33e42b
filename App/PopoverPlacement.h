#pragma once

#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSizeF>

namespace ruvo {

// Where the popover window goes, in screen coordinates (y grows downwards). Pure functions.
namespace PopoverPlacement {

// The space between the status icon and the popover.
inline constexpr double gap = 4;

// The anchor when the tray tells nothing of its icon: a point at the cursor.
QRectF cursorAnchor(QPointF cursor);

// The popover's frame for an anchor: centred under it when it fits below, else above it, else on the
// side with more room; always inside `available` as far as the size allows (its top left corner
// first when the popover is larger than the area).
QRectF frame(const QRectF& anchor, const QSizeF& size, const QRectF& available);

// The frame as the window gets it: rounded to whole pixels.
QRect applied(const QRectF& frame);

} // namespace PopoverPlacement

} // namespace ruvo
