/*
 * Chooses where a widget with no stored place opens: the top-right corner of the work area, or,
 * when that spot is taken or outside the work area, the first free candidate beside another
 * widget's frame, falling back to the corner.
 */
#include "Widget/WidgetPlacement.h"

#include <algorithm>

namespace ruvo::WidgetPlacement {

QRect defaultPlace(QSize size, const QRect& workArea) {
    // For a 1920×1080 work area at the origin and a 300×200 widget: x = 1920 − 24 − 300 = 1596, y
    // = 24.
    return {QPoint(workArea.x() + workArea.width() - margin - size.width(), workArea.y() + margin), size};
}

QRect initialPlace(QSize size, const QRect& workArea, const std::vector<QRect>& others) {
    auto isFree = [&](const QRect& place) {
        return workArea.contains(place) &&
               std::none_of(others.begin(), others.end(), [&](const QRect& other) { return other.intersects(place); });
    };
    const QRect preferred = defaultPlace(size, workArea);
    if (isFree(preferred)) return preferred;
    std::vector<QRect> beside;
    for (const QRect& other : others) {
        // Left of the other widget, tops aligned, with a margin between them.
        beside.emplace_back(QPoint(other.x() - margin - size.width(), other.y()), size);
        // Below the other widget, right edges aligned, with a margin between them.
        beside.emplace_back(QPoint(other.x() + other.width() - size.width(), other.y() + other.height() + margin),
                            size);
    }
    // Rows from the default place leftwards, then a row below: the same answer whatever order the others come in.
    std::sort(beside.begin(), beside.end(),
              [](const QRect& a, const QRect& b) { return a.y() != b.y() ? a.y() < b.y() : a.x() > b.x(); });
    auto free = std::find_if(beside.begin(), beside.end(), isFree);
    return free != beside.end() ? *free : preferred;
}

} // namespace ruvo::WidgetPlacement
