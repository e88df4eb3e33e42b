/*
 * Computes the popover's frame from an anchor rectangle, the popover's size and the available
 * area, then rounds it to whole pixels. frame() chooses the vertical side, and clamped() keeps
 * each axis inside the area.
 */
#include "App/PopoverPlacement.h"

#include <algorithm>
#include <cmath>

namespace ruvo::PopoverPlacement {
namespace {

// `start` moved so that [start, start + length] lies in [low, high]; `low` when it cannot.
double clamped(double start, double length, double low, double high) {
    // With start 950, length 100 and range 0..1000, min(950, 900) gives 900. With length 1200,
    // max(0, -200) gives 0.
    return std::max(low, std::min(start, high - length));
}

} // namespace

// A zero-size rectangle, so its centre, top and bottom are all the cursor point.
QRectF cursorAnchor(QPointF cursor) { return {cursor, QSizeF(0, 0)}; }

QRectF frame(const QRectF& anchor, const QSizeF& size, const QRectF& available) {
    double width = size.width();
    double height = size.height();
    double x = clamped(anchor.center().x() - width / 2, width, available.left(), available.right());

    double below = anchor.bottom() + gap;
    double above = anchor.top() - gap - height;
    double y;
    if (below + height <= available.bottom() && below >= available.top())
        y = below;
    else if (above >= available.top() && above + height <= available.bottom())
        y = above;
    else {
        // For example, with height 900 in 0..800 and an anchor spanning 680..700: below is 704
        // with 96 of room, above is -224 with 676 of room. Above wins, and the final clamp then
        // sets y to 0.
        double roomBelow = available.bottom() - below;
        double roomAbove = (anchor.top() - gap) - available.top();
        y = roomBelow >= roomAbove ? below : above;
    }
    y = clamped(y, height, available.top(), available.bottom());
    return {x, y, width, height};
}

QRect applied(const QRectF& frame) {
    return {static_cast<int>(std::lround(frame.x())), static_cast<int>(std::lround(frame.y())),
            static_cast<int>(std::lround(frame.width())), static_cast<int>(std::lround(frame.height()))};
}

} // namespace ruvo::PopoverPlacement
