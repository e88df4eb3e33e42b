// The desktop panel's geometry in Qt's coordinates (y grows downwards): placement, fitting, the screen chosen, the
// switch between the narrow and the wide width, the resize zones, resizing and the stored frame's text.
#include "App/DesktopPanelGeometry.h"

#include <QRegion>

#include <gtest/gtest.h>

#include <optional>
#include <ostream>

namespace ruvo {
namespace {

namespace G = DesktopPanelGeometry;

// A screen of 1440 x 875 points at the origin, all of it visible.
const G::Screen plain{{0, 0, 1440, 875}, {0, 0, 1440, 875}};

// Formats a rectangle as (x, y, width, height) for failure messages.
std::string show(const QRectF& r) {
    return "(" + std::to_string(r.x()) + ", " + std::to_string(r.y()) + ", " + std::to_string(r.width()) + ", " +
           std::to_string(r.height()) + ")";
}

// Halves go away from zero for both signs: 748.5 becomes 749 and -2.5 becomes -3, where rounding
// half to even would give 748 and -2.
TEST(DesktopPanelGeometryTest, RoundsHalvesAwayFromZero) {
    EXPECT_EQ(G::rounded(374.4), 374);
    EXPECT_EQ(G::rounded(748.5), 749);
    EXPECT_EQ(G::rounded(-2.5), -3);
    // On this screen the maximum is 749 wide and the whole visible height, 875, high.
    EXPECT_EQ(G::maximumSize({0, 0, 1440, 875}), QSizeF(749, 875));
}

// main is the main screen's index, if any; stored is the frame text, if any; frame, maxSize and
// screen are the expected placement.
struct PlacementCase {
    const char* name;
    std::vector<G::Screen> screens;
    std::optional<size_t> main;
    std::optional<QString> stored;
    QRectF frame;
    QSizeF maxSize;
    size_t screen;
};

TEST(DesktopPanelGeometryTest, PlacementTable) {
    // Its frame is 900 high but only 875 of it is visible, and placement goes by the visible
    // rectangle: the unparsable case below ends at y 635, which is 875 minus 240.
    const G::Screen docked{{0, 0, 1440, 900}, {0, 0, 1440, 875}};
    const G::Screen second{{1440, 0, 1920, 1080}, {1440, 0, 1920, 1080}};
    // Worked numbers: the first show sits 20 in from the right, 1440 − 374 − 20 = 1046, and is
    // centred vertically, (875 − 700) / 2 = 87.5. The 200 x 100 frame at y 300 keeps its bottom at
    // 400, so y = 400 − 240 = 160. The one at y 100 would reach −40 and is pushed down to 0. The
    // one at (1300, 800) moves to 1440 − 374 = 1066 and 875 − 700 = 175.
    const PlacementCase cases[] = {
        {"first show: 374 x 700 at x 1046, centred", {plain}, 0, std::nullopt, {1046, 87.5, 374, 700}, {749, 875}, 0},
        {"wider than the maximum is narrowed",
         {plain},
         0,
         "{{100, 100}, {900, 500}}",
         {100, 100, 749, 500},
         {749, 875},
         0},
        {"smaller than 260 x 240 grows, keeping its bottom edge",
         {plain},
         0,
         "{{100, 300}, {200, 100}}",
         {100, 160, 260, 240},
         {749, 875},
         0},
        {"growing past the top edge, the top edge wins",
         {plain},
         0,
         "{{100, 100}, {200, 100}}",
         {100, 0, 260, 240},
         {749, 875},
         0},
        {"partly off-screen is moved fully inside",
         {plain},
         0,
         "{{1300, 800}, {374, 700}}",
         {1066, 175, 374, 700},
         {749, 875},
         0},
        {"a text that does not parse: minimum size, bottom-left of the visible area",
         {docked},
         0,
         "garbage",
         {0, 635, 260, 240},
         {749, 875},
         0},
        {"on a screen that is gone: the main screen's visible area",
         {plain},
         0,
         "{{3000, 100}, {374, 700}}",
         {1066, 100, 374, 700},
         {749, 875},
         0},
        {"gone, with the second screen main",
         {plain, second},
         1,
         "{{-3000, 100}, {374, 700}}",
         {1440, 100, 374, 700},
         {998, 1080},
         1},
        {"on the second screen: its own limits",
         {plain, second},
         0,
         "{{2000, 100}, {374, 700}}",
         {2000, 100, 374, 700},
         {998, 1080},
         1},
        {"first show on the second screen as main",
         {plain, second},
         1,
         std::nullopt,
         {2841, 108, 499, 864},
         {998, 1080},
         1},
    };
    for (const auto& c : cases) {
        // The stored text is first turned into a frame against the screens, then placed; both
        // steps get the same screens and main index.
        auto placement = G::place(G::storedFrame(c.stored, c.screens, c.main), c.screens, c.main);
        ASSERT_TRUE(placement) << c.name;
        EXPECT_EQ(placement->frame, c.frame) << c.name << ": " << show(placement->frame);
        EXPECT_EQ(placement->maximumSize, c.maxSize) << c.name;
        EXPECT_EQ(placement->screen, c.screen) << c.name;
    }
    // With no screens there is no placement at all.
    EXPECT_FALSE(G::place(std::nullopt, {}, std::nullopt));
}

TEST(DesktopPanelGeometryTest, FittingKeepsTheRightAndTopEdgesWhenTooLarge) {
    // Larger than the visible area itself, with a maximum that allows it.
    QRectF fitted = G::fitted({-50, -50, 2000, 1000}, {0, 0, 1440, 875}, {3000, 3000});
    // The right edge is matched and the top is held at 0: x = 1440 − 2000 = −560, so the frame
    // hangs off the left.
    EXPECT_EQ(fitted, QRectF(-560, 0, 2000, 1000));
    EXPECT_EQ(fitted.right(), 1440);
}

// A frame goes to the first screen it meets, in list order, even when another screen is main. A
// frame that meets no screen, an empty frame, or no frame at all goes to the main screen, or to
// index 0 when main is unset.
TEST(DesktopPanelGeometryTest, ScreenChoiceTable) {
    const G::Screen second{{1440, 0, 1920, 1080}, {1440, 0, 1920, 1080}};
    const std::vector<G::Screen> two{plain, second};
    struct Case {
        std::optional<QRectF> frame;
        std::optional<size_t> main;
        std::optional<size_t> screen;
    } cases[] = {
        {QRectF(1400, 0, 100, 100), 1, 0}, // the first that meets it, in order
        {QRectF(2000, 0, 100, 100), 0, 1},
        {QRectF(5000, 0, 100, 100), 1, 1}, // none: the main one
        {QRectF(5000, 0, 100, 100), std::nullopt, 0},
        {QRectF(100, 100, 0, 0), 1, 1}, // an empty rectangle meets none
        {std::nullopt, 1, 1},
    };
    for (const auto& c : cases) EXPECT_EQ(G::screenFor(c.frame, two, c.main), c.screen);
    // With no screens there is no index, whatever main says.
    EXPECT_EQ(G::screenFor(QRectF(0, 0, 10, 10), {}, 0), std::nullopt);
}

// A frame below 520 wide goes wide, to the maximum width; one of 520 or more goes narrow, to the
// stored width if it is above 0 and to 374 otherwise. The right edge stays only when the frame's
// centre lies right of the visible centre at 720: 1046..1420 is centred at 1233, so x = 1420 − 749
// = 671, while 345.5..1094.5 is centred exactly at 720 and keeps its left edge.
TEST(DesktopPanelGeometryTest, ToggleTable) {
    const QRectF visible(0, 0, 1440, 875);
    const QSizeF maxSize(749, 875);
    // toStore is the old width to remember, and it is given only when the change goes wide.
    struct Case {
        const char* name;
        QRectF frame;
        std::optional<double> stored;
        QRectF result;
        bool wide;
        bool rightStays;
        std::optional<double> toStore;
    } cases[] = {
        {"right half goes wide, right edge stays",
         {1046, 87.5, 374, 700},
         std::nullopt,
         {671, 87.5, 749, 700},
         true,
         true,
         374},
        {"exactly 520 goes narrow",
         {100, 100, 520, 600},
         std::nullopt,
         {100, 100, 374, 600},
         false,
         false,
         std::nullopt},
        {"519 goes wide, left edge stays", {100, 100, 519, 600}, std::nullopt, {100, 100, 749, 600}, true, false, 519},
        {"narrow again takes the stored width",
         {671, 87.5, 749, 700},
         374,
         {1046, 87.5, 374, 700},
         false,
         true,
         std::nullopt},
        {"a stored width of 0 does not count",
         {100, 100, 749, 600},
         0,
         {100, 100, 374, 600},
         false,
         false,
         std::nullopt},
        {"centred exactly: the left edge stays",
         {345.5, 0, 749, 600},
         300,
         {345.5, 0, 300, 600},
         false,
         false,
         std::nullopt},
        {"widening near the right edge is fitted in",
         {1000, 0, 400, 600},
         std::nullopt,
         {651, 0, 749, 600},
         true,
         true,
         400},
    };
    // The last case keeps its right edge at 1400, so x = 1400 − 749 = 651 and the wider frame
    // still fits inside.
    for (const auto& c : cases) {
        auto toggle = G::toggle(c.frame, visible, maxSize, c.stored);
        EXPECT_EQ(toggle.frame, c.result) << c.name << ": " << show(toggle.frame);
        EXPECT_EQ(toggle.goesWide, c.wide) << c.name;
        EXPECT_EQ(toggle.rightEdgeStays, c.rightStays) << c.name;
        EXPECT_EQ(toggle.narrowWidthToStore, c.toStore) << c.name;
    }
}

// Going wide and then back with the stored width gives back the starting frame exactly, both from
// the right half, where the right edge is kept, and from the left half, where the left edge is
// kept.
TEST(DesktopPanelGeometryTest, WideThenNarrowRestoresTheWidth) {
    const QRectF visible(0, 0, 1440, 875);
    const QSizeF maxSize(749, 875);
    for (QRectF start : {QRectF(1046, 87.5, 374, 700), QRectF(40, 87.5, 301, 700)}) {
        auto wide = G::toggle(start, visible, maxSize, std::nullopt);
        ASSERT_TRUE(wide.narrowWidthToStore);
        auto narrow = G::toggle(wide.frame, visible, maxSize, wide.narrowWidthToStore);
        EXPECT_EQ(narrow.frame, start) << show(narrow.frame);
    }
}

struct EdgesCase {
    const char* name;
    QPointF point;
    G::Edges edges;
};

// The cases show a strip along each edge where 5.9 counts and 6 does not. Near a corner the strip
// counts as that corner, as at (20, 398) and (21, 1), while (150, 2) is only the top. Inside the
// corner square, (10, 390) is a corner but (15, 385) is not.
TEST(DesktopPanelGeometryTest, EdgeZonesOfA300By400PanelTable) {
    // The points with a bottom-left origin, (x, y'), are here at (x, 400 - y').
    const EdgesCase cases[] = {
        {"(3, 200): left", {3, 200}, {true, false, false, false}},
        {"(150, 398) upwards: top", {150, 2}, {false, false, true, false}},
        {"(20, 2) upwards: bottom-left corner", {20, 398}, {true, false, false, true}},
        {"(15, 15) upwards: nothing, within 12 of the inner corner", {15, 385}, {}},
        {"(10, 10) upwards: a corner", {10, 390}, {true, false, false, true}},
        {"right edge", {297, 200}, {false, true, false, false}},
        {"bottom edge", {150, 397}, {false, false, false, true}},
        {"top-right corner square", {290, 5}, {false, true, true, false}},
        {"21 in from both edges: nothing", {21, 21}, {}},
        {"along the top, outside the notch: top-left corner", {21, 1}, {true, false, true, false}},
        {"the middle", {150, 200}, {}},
        {"just inside the edge strip", {5.9, 200}, {true, false, false, false}},
        {"just outside it", {6, 200}, {}},
    };
    // edgesAt takes the point and the panel's size; an empty Edges means no zone.
    for (const auto& c : cases) EXPECT_EQ(G::edgesAt(c.point, {300, 400}), c.edges) << c.name;
}

// The pixel region agrees with edgesAt: the same zone points are in it and the same outside points
// are not.
TEST(DesktopPanelGeometryTest, EdgeRegionHoldsThePixelsOfTheZones) {
    QRegion region = G::edgeRegion({300, 400});
    for (QPoint inside : {QPoint(3, 200), QPoint(150, 2), QPoint(20, 397), QPoint(10, 390), QPoint(296, 200)})
        EXPECT_TRUE(region.contains(inside)) << inside.x() << "," << inside.y();
    for (QPoint outside : {QPoint(150, 200), QPoint(15, 385), QPoint(21, 21), QPoint(6, 200)})
        EXPECT_FALSE(region.contains(outside)) << outside.x() << "," << outside.y();
    // A zero size gives no region, while 30 x 30 still has zones.
    EXPECT_TRUE(G::edgeRegion({0, 0}).isEmpty());
    EXPECT_FALSE(G::edgeRegion({30, 30}).isEmpty());
}

// The moved edges follow the delta, and width and height are held between 260 x 240 and 749 x 875
// while the opposite edges stay put. Pushing the left edge 250 to the right would leave 150, so
// the width becomes 260 and x = 500 − 260 = 240; moving the top edge down 300 gives a height of
// 240 and y = 500 − 240 = 260.
TEST(DesktopPanelGeometryTest, ResizeTable) {
    const QRectF start(100, 100, 400, 400);
    const QSizeF minSize(260, 240), maxSize(749, 875);
    struct Case {
        const char* name;
        G::Edges edges;
        QPointF delta;
        QRectF result;
    } cases[] = {
        {"left edge 50 to the right: 50 narrower, right edge stays",
         {true, false, false, false},
         {50, 0},
         {150, 100, 350, 400}},
        {"further: stops at the minimum, right edge stays",
         {true, false, false, false},
         {250, 0},
         {240, 100, 260, 400}},
        {"right edge beyond the maximum", {false, true, false, false}, {1000, 0}, {100, 100, 749, 400}},
        {"top edge up: taller, bottom edge stays", {false, false, true, false}, {0, -50}, {100, 50, 400, 450}},
        {"bottom edge down: taller, top edge stays", {false, false, false, true}, {0, 50}, {100, 100, 400, 450}},
        {"top edge down to the minimum", {false, false, true, false}, {0, 300}, {100, 260, 400, 240}},
        {"bottom-right corner", {false, true, false, true}, {30, 40}, {100, 100, 430, 440}},
        {"top-left corner", {true, false, true, false}, {-30, -40}, {70, 60, 430, 440}},
        {"sideways on a top edge: no change in width", {false, false, true, false}, {80, 0}, {100, 100, 400, 400}},
    };
    // Each case calls resized twice, once for the check and once for the message.
    for (const auto& c : cases)
        EXPECT_EQ(G::resized(start, c.edges, c.delta, minSize, maxSize), c.result)
            << c.name << ": " << show(G::resized(start, c.edges, c.delta, minSize, maxSize));
}

// The text takes the form {{x, y}, {width, height}} with each number written as short as it can
// be, so 1e6 becomes 1000000. Parsing that output gives the same rectangle back, even for 1/3.
TEST(DesktopPanelGeometryTest, FrameTextTable) {
    EXPECT_EQ(G::frameText({1046, 87.5, 374, 700}), "{{1046, 87.5}, {374, 700}}");
    EXPECT_EQ(G::frameText({-10, 0.1, 0, 1e6}), "{{-10, 0.1}, {0, 1000000}}");
    for (QRectF frame : {QRectF(1046, 87.5, 374, 700), QRectF(0.1, 1.0 / 3, 260.25, 240), QRectF(-5, -7, 0, 0)})
        EXPECT_EQ(G::frameFromText(G::frameText(frame)), frame);

    // Spaces anywhere are allowed and negative origins are kept. Empty text, a missing number,
    // trailing text, a missing comma, nan, inf, a number beyond double's range, a negative size
    // and a leading plus are all refused.
    struct Case {
        const char* text;
        std::optional<QRectF> frame;
    } cases[] = {
        {"{{1,2},{3,4}}", QRectF(1, 2, 3, 4)},
        {" { { -10 , 2.5 } , { 3 , 4 } } ", QRectF(-10, 2.5, 3, 4)},
        {"", std::nullopt},
        {"garbage", std::nullopt},
        {"{{1, 2}, {3}}", std::nullopt},
        {"{{1, 2}, {3, 4}}x", std::nullopt},
        {"{{1, 2} {3, 4}}", std::nullopt},
        {"{{nan, 2}, {3, 4}}", std::nullopt},
        {"{{inf, 2}, {3, 4}}", std::nullopt},
        {"{{1e400, 2}, {3, 4}}", std::nullopt},
        {"{{1, 2}, {-3, 4}}", std::nullopt},
        {"{{+1, 2}, {3, 4}}", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(G::frameFromText(c.text), c.frame) << c.text;
}

TEST(DesktopPanelGeometryTest, AppliedFramesAreRounded) {
    EXPECT_EQ(G::applied({1046, 87.5, 374, 700}), QRect(1046, 88, 374, 700));
    EXPECT_EQ(G::applied({0.4, 0.6, 259.5, 240.4}), QRect(0, 1, 260, 240));
}

} // namespace
} // namespace ruvo
