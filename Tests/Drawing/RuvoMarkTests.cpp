/*
 * Checks the mark's geometry as plain numbers: a four-pointed star path with tips on the diagonals
 * and sides pulled in to waist points on the axes, a hole rect, a smaller sphere rect inside it,
 * and a stroke width. Every size is a fixed fraction of the rect's width and the centre is the
 * rect's centre, so the height only moves the mark.
 */
#include "Drawing/RuvoMark.h"

#include <gtest/gtest.h>

#include <cmath>

namespace ruvo {
namespace {

using Rect = RuvoMark::Rect;
using Point = RuvoMark::Point;
using Kind = RuvoMark::Path::Kind;

// Absolute slack for floating-point geometry; the expected values are exact fractions of the
// width.
constexpr double tolerance = 1e-9;

void expectNear(Point actual, Point expected, const char* what) {
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
}

void expectRect(const Rect& actual, double x, double y, double side, const char* what) {
    EXPECT_NEAR(actual.x, x, tolerance) << what;
    EXPECT_NEAR(actual.y, y, tolerance) << what;
    EXPECT_NEAR(actual.width, side, tolerance) << what;
    EXPECT_NEAR(actual.height, side, tolerance) << what;
}

TEST(RuvoMark, ProportionsAreFixed) {
    EXPECT_EQ(RuvoMark::waist, 0.27);
    EXPECT_EQ(RuvoMark::tipRounding, 0.12);
    EXPECT_EQ(RuvoMark::sphereRadius, 0.25);
    EXPECT_EQ(RuvoMark::hairline, 0.045);
}

TEST(RuvoMark, HundredPointSquareAtTheOrigin) {
    Rect square{0, 0, 100, 100};
    EXPECT_NEAR(RuvoMark::strokeWidth(square), 6, tolerance);
    auto path = RuvoMark::starPath(square);
    ASSERT_EQ(path.elements.size(), 6u);
    // Tip radius is 0.47 × 100 = 47, so each tip sits 47 cos 45° ≈ 33.23 from the centre along
    // both axes; j mirrors k across 50.
    const double k = 83.23401871576773; // 50 + 47 cos 45°
    const double j = 100 - k;
    expectNear(path.elements[0].to, {k, k}, "first tip");
    const Point tips[] = {{j, k}, {j, j}, {k, j}, {k, k}};
    // Waist distance is 0.27 × 47 = 12.69 from the centre, so the side between the 45° and 135°
    // tips bends in to (50, 62.69).
    const Point waists[] = {{50, 62.69}, {37.31, 50}, {50, 37.31}, {62.69, 50}};
    for (int i = 0; i < 4; ++i) {
        expectNear(path.elements[i + 1].to, tips[i], "tip");
        expectNear(path.elements[i + 1].control1, waists[i], "waist");
        expectNear(path.elements[i + 1].control2, waists[i], "waist");
    }
    // Hole side 0.295 × 100 = 29.5 around the centre gives 50 − 14.75 = 35.25; the sphere's side
    // of 25 gives 37.5.
    expectRect(RuvoMark::holeRect(square), 35.25, 35.25, 29.5, "hole");
    expectRect(RuvoMark::sphereRect(square), 37.5, 37.5, 25, "sphere");
}

TEST(RuvoMark, EverySizeIsTheSameMarkScaled) {
    // Includes wide, tall, off-origin and empty rects; the empty one collapses every expected
    // point onto (3, 4).
    const Rect rects[] = {{0, 0, 18, 18},  {0, 0, 22, 22},   {0, 0, 12, 12}, {10, 20, 100, 40},
                          {-5, 7, 64, 64}, {0, 0, 100, 300}, {3, 4, 0, 0}};
    for (const Rect& rect : rects) {
        SCOPED_TRACE(::testing::Message() << rect.x << "," << rect.y << " " << rect.width << "x" << rect.height);
        const double w = rect.width;
        const Point c{rect.x + w / 2, rect.y + rect.height / 2};
        // Width alone scales the mark: 0.06 w is 6 at width 100, for the 100×300 rect as well.
        EXPECT_NEAR(RuvoMark::strokeWidth(rect), 0.06 * w, tolerance);

        auto path = RuvoMark::starPath(rect);
        ASSERT_EQ(path.elements.size(), 6u);
        EXPECT_EQ(path.elements.front().kind, Kind::move);
        for (int i = 1; i <= 4; ++i) EXPECT_EQ(path.elements[i].kind, Kind::cubic);
        EXPECT_EQ(path.elements.back().kind, Kind::close);

        // Tips on the diagonals at 0.47 w: with half the stroke they reach exactly half the width.
        const double angles[] = {45, 135, 225, 315, 45};
        for (int i = 0; i < 5; ++i) {
            // The first tip is listed twice because the move element and the fourth cubic both end
            // on the 45° tip.
            const double radians = angles[i] * M_PI / 180;
            expectNear(path.elements[i].to, {c.x + 0.47 * w * std::cos(radians), c.y + 0.47 * w * std::sin(radians)},
                       "tip");
        }
        // Both controls of a side on the waist point between its tips, at 0.27 of the tip radius.
        const double axes[] = {90, 180, 270, 0};
        for (int i = 0; i < 4; ++i) {
            const double radians = axes[i] * M_PI / 180;
            const Point waist{c.x + 0.1269 * w * std::cos(radians), c.y + 0.1269 * w * std::sin(radians)};
            expectNear(path.elements[i + 1].control1, waist, "control 1");
            expectNear(path.elements[i + 1].control2, waist, "control 2");
        }

        // The height only places the centre.
        expectRect(RuvoMark::holeRect(rect), c.x - 0.1475 * w, c.y - 0.1475 * w, 0.295 * w, "hole");
        expectRect(RuvoMark::sphereRect(rect), c.x - 0.125 * w, c.y - 0.125 * w, 0.25 * w, "sphere");
    }
}

TEST(RuvoMark, WideRectangleGivesTheSquaresSizesAroundItsOwnCentre) {
    Rect wide{0, 0, 100, 40};
    Rect square{0, 0, 100, 100};
    EXPECT_EQ(RuvoMark::strokeWidth(wide), RuvoMark::strokeWidth(square));
    auto a = RuvoMark::starPath(wide);
    auto b = RuvoMark::starPath(square);
    ASSERT_EQ(a.elements.size(), b.elements.size());
    for (size_t i = 0; i + 1 < a.elements.size(); ++i) {
        EXPECT_NEAR(a.elements[i].to.x, b.elements[i].to.x, tolerance);
        // The 100×40 rect's centre is at y = 20 rather than 50, so every point shifts by exactly
        // 30; the close element is left out of the comparison.
        EXPECT_NEAR(a.elements[i].to.y, b.elements[i].to.y - 30, tolerance);
    }
    expectRect(RuvoMark::holeRect(wide), 35.25, 5.25, 29.5, "hole");
}

} // namespace
} // namespace ruvo
