/*
 * Computes where the link lines start and end and the path each one takes between a session's
 * rectangle and its row rectangles. In the columns layout the rows lie to the left of the session:
 * starting points are spread down the session's left edge in row order and joined by S-shaped
 * cubic curves. In the stacked layout the rows lie above and below the session: each line runs
 * left from the session to its own vertical lane, along that lane, and right into the row, with
 * rounded corners, and nested lanes keep the lines from crossing.
 */
#include "AppUI/Views/LinkGeometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ruvo::LinkGeometry {
namespace {

// Points are moved 3 units inward from the edge they touch, so markers and line ends sit over the
// row, not on its border.
constexpr double edgeInset = 3; // lines start and end this far inside a row's edge

double length(QPointF p) { return std::hypot(p.x(), p.y()); }

// A rounded corner tangent to the line from the current point to `corner` and to the line from `corner` to `next`, like
// an arc-to: a straight piece up to the arc, then the arc. Degenerate corners (no radius, coinciding or collinear
// points) become a straight line to `corner`.
void addTangentArc(QPainterPath& path, QPointF corner, QPointF next, double radius) {
    QPointF a = path.currentPosition() - corner;
    QPointF b = next - corner;
    double la = length(a), lb = length(b);
    if (radius <= 0 || la == 0 || lb == 0) {
        path.lineTo(corner);
        return;
    }
    QPointF ua = a / la, ub = b / lb;
    double cross = ua.x() * ub.y() - ua.y() * ub.x();
    if (std::abs(cross) < 1e-9) {
        path.lineTo(corner);
        return;
    }
    // theta is the angle between the two legs; at a right angle with radius 5, reach is 5 and the
    // centre lies 5·√2 ≈ 7.07 from the corner along the bisector.
    double theta = std::acos(std::clamp(ua.x() * ub.x() + ua.y() * ub.y(), -1.0, 1.0));
    double reach = radius / std::tan(theta / 2);
    QPointF t1 = corner + ua * reach;
    QPointF t2 = corner + ub * reach;
    QPointF bisector = ua + ub;
    QPointF centre = corner + bisector / length(bisector) * (radius / std::sin(theta / 2));
    // Qt measures arc angles counter-clockwise on screen, so y is turned over.
    auto angle = [&](QPointF p) {
        return std::atan2(-(p.y() - centre.y()), p.x() - centre.x()) * 180 / std::numbers::pi;
    };
    double start = angle(t1);
    double sweep = angle(t2) - start;
    // Sweeps are normalised into (−180, 180], so the arc always takes the short way between the
    // two tangent points.
    if (sweep > 180) sweep -= 360;
    if (sweep < -180) sweep += 360;
    // The straight piece up to the first tangent point makes arcTo start where the path already
    // is, leaving no stray connecting segment.
    path.lineTo(t1);
    path.arcTo(QRectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius), start, sweep);
}

// One side of the stacked layout, `entries` nearest first.
std::vector<Link> sideLinks(const std::vector<Entry>& entries, bool down, const QRectF& session, double step) {
    double x = session.left();
    int count = int(entries.size());
    // With a height of 40 and 3 entries the inset is min(10, 8) = 8 and the gap is (20 − 8) / 3 =
    // 4; a single entry starts at the centre.
    double gap = count >= 2 ? (0.5 * session.height() - std::min(0.25 * session.height(), 8.0)) / count : 0;
    std::vector<Link> result;
    for (int i = 0; i < count; ++i) {
        const Entry& entry = entries[size_t(i)];
        int j = count - 1 - i;
        // The nearest row (i = 0) starts farthest from the centre while its lane is the innermost
        // (x − 2), and each farther row starts closer to the centre on a lane further out, so the
        // elbows nest without crossing.
        double y = down ? session.center().y() + j * gap : session.center().y() - j * gap;
        result.push_back({QPointF(x + edgeInset, y), QPointF(entry.row.left() + edgeInset, entry.row.center().y()),
                          entry.kind, entry.id, x - 2 - i * step});
    }
    return result;
}

} // namespace

std::vector<QPointF> spread(int count, const QRectF& along) {
    double x = along.left() + edgeInset;
    // Fewer than two points sit at the vertical centre; a count of zero still returns that one
    // point, which callers with no entries never read.
    if (count < 2) return {QPointF(x, along.center().y())};
    double inset = std::min(0.25 * along.height(), 8.0);
    // With a height of 40 and 3 points, the inset is 8 and the step is 12, giving y at top + 8, +
    // 20 and + 32.
    double step = (along.height() - 2 * inset) / (count - 1);
    std::vector<QPointF> points;
    for (int i = 0; i < count; ++i) points.emplace_back(x, along.top() + inset + i * step);
    return points;
}

std::vector<Link> columnsLinks(const QRectF& session, std::vector<Entry> entries) {
    // Sorting by row centre gives the topmost row the topmost starting point, so the curves do not
    // cross; a stable sort keeps rows at equal heights in their given order.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return a.row.center().y() < b.row.center().y(); });
    auto points = spread(int(entries.size()), session);
    std::vector<Link> result;
    for (size_t i = 0; i < entries.size(); ++i) {
        const Entry& entry = entries[i];
        // The line ends just inside the row's right edge, and the lane is 0 because curves do not
        // use it.
        result.push_back(
            {points[i], QPointF(entry.row.right() - edgeInset, entry.row.center().y()), entry.kind, entry.id, 0});
    }
    return result;
}

std::vector<Link> stackedLinks(const QRectF& session, const std::vector<Entry>& entries) {
    double middle = session.center().y();
    std::vector<Entry> below, above;
    // A row whose centre is level with the session's middle counts as below.
    for (const auto& entry : entries) (entry.row.center().y() >= middle ? below : above).push_back(entry);
    std::stable_sort(below.begin(), below.end(),
                     [](const Entry& a, const Entry& b) { return a.row.center().y() < b.row.center().y(); });
    std::stable_sort(above.begin(), above.end(),
                     [](const Entry& a, const Entry& b) { return a.row.center().y() > b.row.center().y(); });
    double available = std::max(session.left() - 2, 4.0);
    double count = double(std::max<size_t>({below.size(), above.size(), 1}));
    // Both sides share one lane step, at most 3.2, fitted into the room left of the session: a
    // left edge at 10 leaves 8, so 4 rows on the fuller side get a step of 2.
    double step = std::min(available / count, 3.2);
    auto result = sideLinks(below, true, session, step);
    auto upper = sideLinks(above, false, session, step);
    result.insert(result.end(), upper.begin(), upper.end());
    return result;
}

QPainterPath curve(const Link& link) {
    // The first control point lies left of the start and the second right of the end, so the curve
    // leaves the session heading left and enters the row from the right; start x 300 and end x 200
    // give c = 50, and shorter spans keep a 24-unit bend.
    double c = std::max(std::abs(link.start.x() - link.end.x()) * 0.5, 24.0);
    QPainterPath path(link.start);
    path.cubicTo(QPointF(link.start.x() - c, link.start.y()), QPointF(link.end.x() + c, link.end.y()), link.end);
    return path;
}

// Capped at half the vertical span so that the two corners of an elbow never overlap; a level line
// gets radius 0 and straight corners.
double cornerRadius(const Link& link) { return std::min(std::abs(link.end.y() - link.start.y()) * 0.5, 5.0); }

QPainterPath elbow(const Link& link, double radius) {
    QPainterPath path(link.start);
    // Two corners on the lane: the first turns from the horizontal start onto the lane, the second
    // turns from the lane toward the row.
    addTangentArc(path, QPointF(link.lane, link.start.y()), QPointF(link.lane, link.end.y()), radius);
    addTangentArc(path, QPointF(link.lane, link.end.y()), link.end, radius);
    path.lineTo(link.end);
    return path;
}

QPainterPath path(const Link& link, Layout layout) {
    return layout == Layout::columns ? curve(link) : elbow(link, cornerRadius(link));
}

} // namespace ruvo::LinkGeometry
