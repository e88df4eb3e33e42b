/*
 * Checks where PopoverPlacement::frame puts a popover of a given size beside an anchor rectangle,
 * inside an available area. A table of cases runs through one parameterised test, and each case
 * gives its exact expected frame. The cases show the popover centred on the anchor, 4 below or 4
 * above it, and pushed back inside the area's edges; when neither side fits, it goes on the
 * roomier side. A second test checks that applied turns a fractional frame into whole pixels.
 */
#include "App/PopoverPlacement.h"

#include <gtest/gtest.h>

#include <ostream>

namespace ruvo {
namespace {

// One case: the anchor, the popover's size and the area go in, and expected is the exact frame;
// name labels the case in test output.
struct PlacementCase {
    const char* name;
    QRectF anchor;
    QSizeF size;
    QRectF available;
    QRectF expected;
};

// gtest picks up this overload to print a case parameter, so a failure shows the case's name
// rather than its raw bytes.
void PrintTo(const PlacementCase& c, std::ostream* out) { *out << c.name; }

class PopoverPlacementTest : public ::testing::TestWithParam<PlacementCase> {};

// The bottom-panel case: centred x is 1268 - 172 = 1096, whose right edge 1440 passes 1280, so x
// becomes 1280 - 344 = 936; below would start at 803, outside the area, so y is 777 - 4 - 38 =
// 735.
TEST_P(PopoverPlacementTest, FrameFollowsTheAnchorInsideTheAvailableArea) {
    const auto& c = GetParam();
    QRectF frame = PopoverPlacement::frame(c.anchor, c.size, c.available);
    EXPECT_EQ(frame, c.expected) << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
    // Whatever the case, a popover that fits stays inside the area.
    if (c.size.width() <= c.available.width() && c.size.height() <= c.available.height()) {
        // Checked only when the popover fits on both axes: the 2000x1000 case is expected at the
        // area's top left corner and overflows the 1280x800 area.
        EXPECT_TRUE(c.available.contains(frame));
    }
}

// Screen coordinates, y downwards; the gap between icon and popover is 4.
INSTANTIATE_TEST_SUITE_P(
    Cases, PopoverPlacementTest,
    ::testing::Values(
        PlacementCase{"centred below an icon in a top panel",
                      {600, 0, 20, 24},
                      {300, 400},
                      {0, 24, 1280, 776},
                      {460, 28, 300, 400}},
        PlacementCase{"above an icon in a bottom panel, kept off the right edge",
                      {1257, 777, 22, 22},
                      {344, 38},
                      {0, 0, 1280, 776},
                      {936, 735, 344, 38}},
        PlacementCase{"kept off the left edge", {2, 0, 20, 20}, {300, 100}, {0, 24, 1280, 776}, {0, 24, 300, 100}},
        PlacementCase{
            "below an icon inside the area", {500, 300, 20, 20}, {200, 200}, {0, 0, 1280, 800}, {410, 324, 200, 200}},
        PlacementCase{"fits neither side: the roomier side, pushed inside",
                      {500, 200, 20, 20},
                      {200, 700},
                      {0, 0, 1280, 800},
                      {410, 100, 200, 700}},
        PlacementCase{"fits neither side: above when that is roomier",
                      {500, 600, 20, 20},
                      {200, 700},
                      {0, 0, 1280, 800},
                      {410, 0, 200, 700}},
        PlacementCase{"larger than the area: its top left corner",
                      {500, 300, 20, 20},
                      {2000, 1000},
                      {0, 0, 1280, 800},
                      {0, 0, 2000, 1000}},
        PlacementCase{"at the cursor when the tray gives no geometry",
                      PopoverPlacement::cursorAnchor({640, 400}),
                      {100, 100},
                      {0, 0, 1280, 800},
                      {590, 404, 100, 100}},
        PlacementCase{"on a second screen to the right",
                      {3100, 1060, 20, 20},
                      {400, 300},
                      {1280, 0, 1920, 1080},
                      {2800, 756, 400, 300}}));

TEST(PopoverPlacement, AppliedFrameIsRoundedToWholePixels) {
    // Each value goes to its nearest whole number: 10.4 to 10, 10.6 to 11, 99.5 to 100 and 100.49
    // to 100; on the next line -0.6 goes to -1, not 0.
    EXPECT_EQ(PopoverPlacement::applied({10.4, 10.6, 99.5, 100.49}), QRect(10, 11, 100, 100));
    EXPECT_EQ(PopoverPlacement::applied({-0.6, 0, 1, 1}), QRect(-1, 0, 1, 1));
}

} // namespace
} // namespace ruvo
