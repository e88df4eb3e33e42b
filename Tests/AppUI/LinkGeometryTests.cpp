/*
 * Pins down the geometry of link connectors with exact numbers. spread places the start points
 * inside the session row. columnsLinks and stackedLinks turn a session rectangle and its linked
 * rows into links. curve, cornerRadius, elbow and path turn a link into a QPainterPath. The small
 * helpers compare points within a tolerance and measure paths by sampling them, so the rounded
 * corners of the elbow can be checked without knowing how the path is built.
 */
#include "AppUI/Views/LinkGeometry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace ruvo::testing {
namespace {

using namespace LinkGeometry;
using Kind = AppModel::LinkKind;

::testing::AssertionResult near(QPointF actual, QPointF expected, double tolerance = 1e-9) {
    // Compares each coordinate separately against the tolerance, not the distance between the
    // points. The default of 1e-9 allows only rounding error.
    if (std::abs(actual.x() - expected.x()) <= tolerance && std::abs(actual.y() - expected.y()) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << actual.x() << ", " << actual.y() << ") is not (" << expected.x()
                                         << ", " << expected.y() << ")";
}

// A row of the given height whose middle is at `midY`, left edge at `x`, 100 wide.
QRectF rowAt(double midY, double x = 0, double height = 20) { return QRectF(x, midY - height / 2, 100, height); }

struct Expected {
    std::string id;
    QPointF start;
    QPointF end;
    double lane = 0;
};

// The size check is an ASSERT, so a wrong count stops the comparison before the loop indexes past
// either vector.
void expectLinks(const std::vector<Link>& links, const std::vector<Expected>& expected, const std::string& name) {
    ASSERT_EQ(links.size(), expected.size()) << name;
    for (size_t i = 0; i < links.size(); ++i) {
        EXPECT_EQ(links[i].id, expected[i].id) << name << " #" << i;
        EXPECT_TRUE(near(links[i].start, expected[i].start)) << name << " start #" << i;
        EXPECT_TRUE(near(links[i].end, expected[i].end)) << name << " end #" << i;
        EXPECT_NEAR(links[i].lane, expected[i].lane, 1e-9) << name << " lane #" << i;
    }
}

// Start points sit 3 to the right of the row's left edge. The inset from the top and bottom is
// min(a quarter of the height, 8). Zero or one point lands on the middle.
TEST(LinkGeometry, SpreadPutsStartPointsOneInsetInsideTheSessionRow) {
    struct Case {
        int count;
        QRectF along;
        std::vector<QPointF> points;
    };
    // In the last case the row runs from y -50 to 50, so the inset is min(25, 8) = 8. The three
    // points are -42, 0 and 42, at x -10 + 3 = -7.
    const Case cases[] = {
        {0, QRectF(200, 100, 120, 40), {{203, 120}}},
        {1, QRectF(200, 100, 120, 40), {{203, 120}}},
        {2, QRectF(200, 100, 120, 40), {{203, 108}, {203, 132}}},             // inset 8 (the cap)
        {3, QRectF(200, 100, 120, 20), {{203, 105}, {203, 110}, {203, 115}}}, // inset a quarter of 20
        {3, QRectF(-10, -50, 50, 100), {{-7, -42}, {-7, 0}, {-7, 42}}},
    };
    for (const auto& c : cases) {
        auto points = spread(c.count, c.along);
        ASSERT_EQ(points.size(), c.points.size()) << c.count;
        for (size_t i = 0; i < points.size(); ++i) EXPECT_TRUE(near(points[i], c.points[i])) << c.count << " #" << i;
    }
}

TEST(LinkGeometry, ColumnsLinksRunFromTheSessionRowTopToBottomWithoutCrossing) {
    // Sorting the rows by the height of their middles before spreading the starts means the
    // highest row gets the highest start. That keeps the lines from crossing.
    const QRectF session(300, 100, 120, 40); // left 300, middle 120
    struct Case {
        std::string name;
        std::vector<Entry> entries;
        std::vector<Expected> expected;
    };
    const std::vector<Case> cases = {
        {"no rows", {}, {}},
        {"one row", {{rowAt(400), Kind::created, "a"}}, {{"a", {303, 120}, {97, 400}}}},
        {"many rows, sorted by height",
         {{rowAt(300), Kind::created, "low"},
          {rowAt(50), Kind::sameProject, "high"},
          {rowAt(120), Kind::created, "mid"}},
         {{"high", {303, 108}, {97, 50}}, {"mid", {303, 120}, {97, 120}}, {"low", {303, 132}, {97, 300}}}},
        {"equal heights keep their order",
         {{rowAt(60), Kind::created, "first"}, {rowAt(60), Kind::created, "second"}},
         {{"first", {303, 108}, {97, 60}}, {"second", {303, 132}, {97, 60}}}},
        // Rows scrolled out of view keep their lines; the painter clips them at the overlay's edge.
        {"rows out of view",
         {{rowAt(-200), Kind::created, "above"}, {rowAt(2000), Kind::created, "below"}},
         {{"above", {303, 108}, {97, -200}}, {"below", {303, 132}, {97, 2000}}}},
    };
    // Ends are at x 97, 3 inside the right edge of each 100-wide row. The sort is stable, so equal
    // heights keep the order the entries came in.
    for (const auto& c : cases) expectLinks(columnsLinks(session, c.entries), c.expected, c.name);
}

TEST(LinkGeometry, StackedLinksNestInLanesLeftOfTheRows) {
    struct Case {
        std::string name;
        QRectF session;
        std::vector<Entry> entries;
        std::vector<Expected> expected;
    };
    // The lanes run leftwards from 2 left of the session's left edge, at x 18. Starts and ends sit
    // 3 inside the left edges, at x 23.
    const QRectF session(20, 100, 200,
                         40); // x 20, middle 120: lanes from 18 leftwards
    auto row = [](double midY, const std::string& id) { return Entry{rowAt(midY, 20), Kind::created, id}; };
    // Rows below the middle and rows above it are laid out separately. Both sides start from the
    // innermost lane, and the rows below come first in the result. A row level with the middle
    // counts as below.
    const std::vector<Case> cases = {
        {"no rows", session, {}, {}},
        {"one row below starts at the middle in the innermost lane",
         session,
         {row(200, "a")},
         {{"a", {23, 120}, {23, 200}, 18}}},
        {"one row each side: both sides use the same innermost lane",
         session,
         {row(40, "up"), row(200, "down")},
         {{"down", {23, 120}, {23, 200}, 18}, {"up", {23, 120}, {23, 40}, 18}}},
        {"a row level with the middle is below", session, {row(120, "level")}, {{"level", {23, 120}, {23, 120}, 18}}},
        // Four below a 40-high row: gap (20 - 8) / 4 = 3; starts 9, 6, 3, 0 from the middle, nearest first; step min(18
        // / 4, 3.2) = 3.2.
        {"four rows below",
         session,
         {row(400, "d"), row(160, "a"), row(300, "c"), row(200, "b")},
         {{"a", {23, 129}, {23, 160}, 18},
          {"b", {23, 126}, {23, 200}, 14.8},
          {"c", {23, 123}, {23, 300}, 11.6},
          {"d", {23, 120}, {23, 400}, 8.4}}},
        // Lanes sharing a column: two rows on each side take the same two lanes.
        {"two rows each side",
         session,
         {row(10, "far-up"), row(80, "near-up"), row(160, "near-down"), row(260, "far-down")},
         {{"near-down", {23, 126}, {23, 160}, 18},
          {"far-down", {23, 120}, {23, 260}, 14.8},
          {"near-up", {23, 114}, {23, 80}, 18},
          {"far-up", {23, 120}, {23, 10}, 14.8}}},
        {"rows out of view above",
         session,
         {row(-500, "far"), row(-100, "near")},
         {{"near", {23, 114}, {23, -100}, 18}, {"far", {23, 120}, {23, -500}, 14.8}}},
        // Less than 6 points of room: the band is taken as 4 wide, so lanes may leave the overlay.
        {"session row near the left edge",
         QRectF(3, 100, 200, 40),
         {Entry{rowAt(200, 3), Kind::created, "a"}, Entry{rowAt(300, 3), Kind::sameProject, "b"}},
         {{"a", {6, 126}, {6, 200}, 1}, {"b", {6, 120}, {6, 300}, -1}}},
    };
    // In the near-edge case the room is 3 - 2 = 1, below 6, so the band is taken as 4. That gives
    // a step of min(4 / 2, 3.2) = 2 and lanes 1 and -1. The starts follow the below-side rule: 126
    // and 120.
    for (const auto& c : cases) expectLinks(stackedLinks(c.session, c.entries), c.expected, c.name);
}

TEST(LinkGeometry, StackedLaneStepIsCappedAndSharedByTheRoom) {
    // A session left edge at 20 leaves 18 of room left of the lanes' first column.
    const QRectF session(20, 0, 200, 40); // available 18
    struct Case {
        int below;
        double step;
    };
    // The step is min(room / rows, 3.2). Ten rows give 18 / 10 = 1.8, and three rows give 18 / 3 =
    // 6, capped at 3.2. With one row only the lane at 18 is used.
    for (const auto& c : {Case{10, 1.8}, Case{3, 3.2}, Case{1, 3.2}}) {
        std::vector<Entry> entries;
        for (int i = 0; i < c.below; ++i)
            entries.push_back({rowAt(100 + 30 * i, 20), Kind::created, std::to_string(i)});
        auto links = stackedLinks(session, entries);
        ASSERT_EQ(int(links.size()), c.below);
        // The session is 40 high, so the inset is min(10, 8) = 8. No start may lie below y 32.
        for (int i = 0; i < c.below; ++i) EXPECT_NEAR(links[size_t(i)].lane, 18 - i * c.step, 1e-9) << c.below;
        // Start points keep min(0.25 h, 8) away from the row's top and bottom.
        for (const auto& link : links) EXPECT_LE(link.start.y(), 40 - 8 + 1e-9);
    }
}

TEST(LinkGeometry, CurveLeavesLeftwardsAndArrivesFromTheRightWithABendOfAtLeast24) {
    struct Case {
        QPointF start, end;
        double control;
    };
    // The control distance is half the horizontal gap, with a floor of 24. Going from 300 to 100
    // gives 100, and going from 130 to 100 gives 15, raised to 24. Equal points also get 24.
    for (const auto& c :
         {Case{{300, 100}, {100, 200}, 100}, Case{{130, 100}, {100, 40}, 24}, Case{{100, 10}, {100, 10}, 24}}) {
        QPainterPath path = curve({c.start, c.end, Kind::created, "a", 0});
        // Four elements: the moveTo at the start, then a cubic that leaves leftwards from the
        // start and arrives at the end from its right.
        ASSERT_EQ(path.elementCount(), 4);
        EXPECT_TRUE(near(path.elementAt(0), c.start));
        EXPECT_TRUE(near(path.elementAt(1), QPointF(c.start.x() - c.control, c.start.y())));
        EXPECT_TRUE(near(path.elementAt(2), QPointF(c.end.x() + c.control, c.end.y())));
        EXPECT_TRUE(near(path.elementAt(3), c.end));
    }
}

TEST(LinkGeometry, CornerRadiusIsHalfTheRiseUpToFive) {
    struct Case {
        double startY, endY, radius;
    };
    // A rise of 6 in either direction gives 3, and a rise of 40 gives 20, capped at 5. A level
    // link gets no corner.
    for (const auto& c : {Case{100, 106, 3}, Case{100, 94, 3}, Case{100, 140, 5}, Case{100, 100, 0}})
        EXPECT_DOUBLE_EQ(cornerRadius({{23, c.startY}, {23, c.endY}, Kind::created, "a", 18}), c.radius);
}

// Points along a path, finely enough to measure how near it comes to a corner.
std::vector<QPointF> samples(const QPainterPath& path) {
    std::vector<QPointF> points;
    // 4001 evenly spaced fractions of the length. This is dense enough for the 0.02 tolerance used
    // on corner distances.
    for (int i = 0; i <= 4000; ++i) points.push_back(path.pointAtPercent(i / 4000.0));
    return points;
}

// The points where the path's pieces begin and end (not the control points of its curves).
std::vector<QPointF> nodes(const QPainterPath& path) {
    std::vector<QPointF> points;
    for (int i = 0; i < path.elementCount(); ++i) {
        auto element = path.elementAt(i);
        // A cubic is stored as one CurveTo element followed by two data elements, and the last
        // data element is the curve's end point. That is the data element whose successor is not a
        // data element.
        bool curveEnd = element.type == QPainterPath::CurveToDataElement && i + 1 < path.elementCount() &&
                        path.elementAt(i + 1).type != QPainterPath::CurveToDataElement;
        // The final element always counts, which covers a path that ends with a curve.
        bool last = i + 1 == path.elementCount();
        if (element.isMoveTo() || element.isLineTo() || curveEnd || last) points.push_back(element);
    }
    return points;
}

double nearest(const std::vector<QPointF>& points, QPointF corner) {
    // Starts far beyond any distance these paths produce, so the first point always replaces it.
    double best = 1e9;
    for (auto p : points) best = std::min(best, std::hypot(p.x() - corner.x(), p.y() - corner.y()));
    return best;
}

TEST(LinkGeometry, ElbowRunsThroughItsLaneWithRoundedCornersOnBothSides) {
    struct Case {
        std::string name;
        Link link;
    };
    const Case cases[] = {
        {"down", {{23, 120}, {23, 200}, Kind::created, "a", 18}},
        {"up", {{23, 120}, {23, 40}, Kind::created, "a", 14.8}},
        {"short rise", {{23, 120}, {23, 126}, Kind::created, "a", 18}},
    };
    for (const auto& c : cases) {
        const Link& link = c.link;
        // The radius comes from cornerRadius, so the short rise of 6 is drawn with r = 3 and the
        // others with r = 5.
        double r = cornerRadius(link);
        QPainterPath path = elbow(link, r);
        EXPECT_TRUE(near(path.elementAt(0), link.start)) << c.name;
        EXPECT_TRUE(near(path.currentPosition(), link.end)) << c.name;
        QRectF bounds = path.boundingRect();
        // The leftmost point must be the lane itself: the elbow reaches the lane but goes no
        // further left.
        EXPECT_NEAR(bounds.left(), link.lane, 1e-6) << c.name;
        EXPECT_NEAR(bounds.top(), std::min(link.start.y(), link.end.y()), 1e-6) << c.name;
        EXPECT_NEAR(bounds.bottom(), std::max(link.start.y(), link.end.y()), 1e-6) << c.name;
        // A rounded right angle of radius r passes r (sqrt 2 - 1) from its corner.
        auto points = samples(path);
        // For r = 5 the path passes about 2.07 from each square corner, and for r = 3 about 1.24.
        double cut = r * (std::sqrt(2.0) - 1);
        EXPECT_NEAR(nearest(points, QPointF(link.lane, link.start.y())), cut, 0.02) << c.name;
        EXPECT_NEAR(nearest(points, QPointF(link.lane, link.end.y())), cut, 0.02) << c.name;
        // The straight pieces end where the arcs begin and begin where they end.
        double direction = link.end.y() > link.start.y() ? 1 : -1;
        auto onPath = nodes(path);
        for (QPointF point :
             {QPointF(link.lane + r, link.start.y()), QPointF(link.lane, link.start.y() + direction * r),
              QPointF(link.lane, link.end.y() - direction * r), QPointF(link.lane + r, link.end.y())})
            EXPECT_TRUE(std::any_of(onPath.begin(), onPath.end(), [&](QPointF p) { return near(p, point, 1e-6); }))
                << c.name << " misses (" << point.x() << ", " << point.y() << ")";
    }
}

TEST(LinkGeometry, LevelElbowIsStraightThroughItsLane) {
    Link link{{23, 120}, {23, 120}, Kind::created, "a", 18};
    // A level link has a rise of 0, so its radius is 0 and the elbow collapses to a flat line with
    // zero height that still reaches the lane at 18.
    QPainterPath drawn = path(link, Layout::stacked);
    EXPECT_NEAR(drawn.boundingRect().left(), 18, 1e-9);
    EXPECT_NEAR(drawn.boundingRect().height(), 0, 1e-9);
    EXPECT_TRUE(near(drawn.currentPosition(), link.end));
    // The columns layout draws the same link as a curve.
    EXPECT_EQ(path(link, Layout::columns), curve(link));
}

} // namespace
} // namespace ruvo::testing
