#pragma once

#include "AppModel/AppModel.h"

#include <QPainterPath>
#include <QPointF>
#include <QRectF>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace ruvo {

// Where the lines between a Claude session row and its process rows run, in the overlay's own coordinates (y grows
// downwards). Pure functions: no widget is involved.
namespace LinkGeometry {

// `columns`: sessions in a column right of the process rows, S-shaped curves between them. `stacked`: one column,
// elbows in lanes left of the rows.
enum class Layout { columns, stacked };

struct Link {
    QPointF start; // where the line leaves the session row
    QPointF end;   // where it meets the process row; the end marker is centred here
    AppModel::LinkKind kind = AppModel::LinkKind::created;
    std::string id;  // the row id: at most one line per row
    double lane = 0; // the x of an elbow's vertical run; 0 in the columns layout
    bool operator==(const Link&) const = default;
};

// One row to be joined: its rectangle, why it is linked, its id.
struct Entry {
    QRectF row;
    AppModel::LinkKind kind = AppModel::LinkKind::created;
    std::string id;
};

// Anchor id ("item:" + row id, "session:" + session key) to the rectangle it occupies.
using Anchors = std::map<std::string, QRectF>;

// Start points along the session row's left edge: its middle for fewer than two, else evenly from one inset below the
// top to one inset above the bottom.
std::vector<QPointF> spread(int count, const QRectF& along);

// Columns: entries ordered top to bottom (stably) and paired with the spread start points; each line ends 3 points
// inside the row's right edge.
std::vector<Link> columnsLinks(const QRectF& session, std::vector<Entry> entries);
// Stacked: rows below the session's middle (a level row counts as below) and rows above, each side nearest first;
// nearest rows take the innermost lanes and the start points farthest from the middle, so the elbows nest. Below first,
// then above.
std::vector<Link> stackedLinks(const QRectF& session, const std::vector<Entry>& entries);

// One cubic from start to end, horizontal at both ends, with a control offset of at least 24.
QPainterPath curve(const Link& link);
// min(half the vertical distance, 5).
double cornerRadius(const Link& link);
// From start left to the lane, along the lane, right to end, with rounded corners of `radius`.
QPainterPath elbow(const Link& link, double radius);
QPainterPath path(const Link& link, Layout layout);

} // namespace LinkGeometry

} // namespace ruvo
