/*
 * Tests WidgetPlacement::initialPlace, which chooses where a new widget opens. The default place
 * is the work area's top right, inset 24 px from the right and top edges. If other widgets overlap
 * it, the widget goes beside them, to the left along the row with a 24 px gap, then down to a new
 * row. When nothing fits, it falls back to the default. The result must not depend on the order
 * the other widgets are listed in, and a greedy run must keep every placed widget inside the work
 * area without overlaps.
 */
#include "Widget/WidgetPlacement.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace ruvo {
namespace {

// A screen of 1280 x 800 with a panel of 24 at the bottom.
const QRect workArea(0, 0, 1280, 776);
// Widget sizes in pixels for the four families.
const QSize small(170, 170), medium(364, 170), large(364, 382), extraLarge(768, 382);

TEST(WidgetPlacementTest, OpensAtTheTopRightWhereItCoversNoOtherWidgetElseBesideTheOthers) {
    struct Case {
        std::string name;
        QSize size;
        QRect area;
        std::vector<QRect> others;
        QRect expected;
    };
    const QRect smallAtDefault(1086, 24, 170, 170);
    // A row of small widgets from the top right to the left edge.
    std::vector<QRect> fullRow;
    // Steps of 170 + 24 from x 1086 give six small widgets, at 1086, 892, 698, 504, 310 and 116,
    // filling the top row.
    for (int x = 1086; x >= 0; x -= 170 + 24) fullRow.emplace_back(x, 24, 170, 170);
    // Worked from the cases: the default x is 1280 − 24 − width, e.g. 1086 for small and 488 for
    // extra large. Left of a neighbour is its x − 24 − width, e.g. 1086 − 24 − 364 = 698. A new
    // row starts 24 below the lowest widget in the way, e.g. 24 + 170 + 24 = 218. A rectangle
    // starting at y 194 only touches the default place's bottom edge, so it does not count as
    // overlap.
    for (const Case& c : std::vector<Case>{
             {"alone", small, workArea, {}, QRect(1086, 24, 170, 170)},
             {"alone, large", large, workArea, {}, QRect(892, 24, 364, 382)},
             {"a work area that starts below a top panel",
              medium,
              QRect(0, 30, 1280, 770),
              {},
              QRect(892, 54, 364, 170)},
             {"another widget elsewhere", large, workArea, {QRect(40, 500, 170, 170)}, QRect(892, 24, 364, 382)},
             {"just clear of the default place", small, workArea, {QRect(1086, 194, 170, 170)}, smallAtDefault},
             {"the large after the small: left of it", large, workArea, {smallAtDefault}, QRect(698, 24, 364, 382)},
             {"the small after the large: left of it",
              small,
              workArea,
              {QRect(892, 24, 364, 382)},
              QRect(698, 24, 170, 170)},
             {"a third in the row",
              medium,
              workArea,
              {smallAtDefault, QRect(698, 24, 364, 382)},
              QRect(310, 24, 364, 170)},
             {"a full row: the next row starts at the right", small, workArea, fullRow, QRect(1086, 218, 170, 170)},
             {"no room to the left: below",
              extraLarge,
              workArea,
              {QRect(400, 24, 856, 200)},
              QRect(488, 248, 768, 382)},
             {"a widget dragged over the default place",
              small,
              workArea,
              {QRect(1000, 60, 170, 170)},
              QRect(806, 60, 170, 170)},
             {"no room at all: the default place",
              extraLarge,
              workArea,
              {smallAtDefault, QRect(698, 24, 364, 382)},
              QRect(488, 24, 768, 382)},
             {"a work area smaller than the widget",
              large,
              QRect(0, 0, 300, 300),
              {QRect(0, 0, 100, 100)},
              QRect(-88, 24, 364, 382)},
         }) {
        // The default place is kept even where it falls outside a work area too small for the
        // widget (x −88).
        EXPECT_EQ(WidgetPlacement::initialPlace(c.size, c.area, c.others), c.expected) << c.name;
        // The same whatever order the window system lists the others in.
        std::vector<QRect> reversed(c.others.rbegin(), c.others.rend());
        EXPECT_EQ(WidgetPlacement::initialPlace(c.size, c.area, reversed), c.expected) << c.name << ", reversed";
    }
}

// Opens widgets of each family in turn, each where initialPlace puts it, and adds it to the list
// of placed widgets.
TEST(WidgetPlacementTest, EveryPlaceBesideOthersLiesInTheWorkAreaAndCoversNone) {
    // Widgets of every family opened one after the other, each where the rule puts it, while there is room.
    std::vector<QRect> placed;
    for (int round = 0; round < 6; ++round) {
        for (QSize size : {small, large, medium, extraLarge}) {
            QRect place = WidgetPlacement::initialPlace(size, workArea, placed);
            // Returning the default place while others exist is taken to mean there was no room,
            // so that widget is skipped.
            if (place == WidgetPlacement::defaultPlace(size, workArea) && !placed.empty()) continue; // no room
            EXPECT_TRUE(workArea.contains(place)) << place.x() << "," << place.y();
            for (const QRect& other : placed) EXPECT_FALSE(other.intersects(place)) << place.x() << "," << place.y();
            placed.push_back(place);
        }
    }
    // At least five widgets must find room.
    EXPECT_GE(placed.size(), 5u);
}

} // namespace
} // namespace ruvo
