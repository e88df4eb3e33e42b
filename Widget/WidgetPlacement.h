#pragma once

#include <QRect>
#include <QSize>

#include <vector>

namespace ruvo {

// Where a widget with no stored place opens on the screen.
namespace WidgetPlacement {

// Between a widget and the work area's edges, and between two widgets.
inline constexpr int margin = 24;

// The top right corner of the work area, inside the margin.
QRect defaultPlace(QSize size, const QRect& workArea);

// The default place unless it covers one of `others` (the frames of the other widgets on the screen); then the
// first spot beside one of them, left of it or below it, that covers none and lies in the work area, nearest the top
// and then the right; the default place when there is no such spot.
QRect initialPlace(QSize size, const QRect& workArea, const std::vector<QRect>& others);

} // namespace WidgetPlacement

} // namespace ruvo
