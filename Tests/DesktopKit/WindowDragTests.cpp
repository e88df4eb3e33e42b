/*
 * Tests WindowDrag, which turns a held press into a drag once the pointer's straight-line distance
 * from the press exceeds a threshold. press starts tracking, and move returns the offset from the
 * press only while dragging. release reports whether a drag happened and clears the state, while
 * cancel drops the press.
 */
#include "DesktopKit/WindowDrag.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace ruvo {
namespace {

struct DragCase {
    const char* name;
    double threshold;
    std::vector<QPointF> moves;    // screen offsets from the press, in order
    // std::nullopt means the last move did not drag.
    std::optional<QPointF> offset; // what the last move reports
};

TEST(WindowDrag, APressTurnsIntoADragBeyondTheThresholdInAStraightLine) {
    // Moving exactly the threshold is not enough, because the distance must exceed it. So (3, 3),
    // about 4.24 away, drags with threshold 4, while (5, 5), about 7.07 away, does not with
    // threshold 9. Once a drag starts it lasts, even back within the threshold of the press.
    const std::vector<DragCase> cases = {
        {"still", 4, {}, std::nullopt},
        {"the threshold along a side", 4, {{4, 0}}, std::nullopt},
        {"beyond it along a side", 4, {{0, -5}}, QPointF(0, -5)},
        {"beyond it on a slant", 4, {{3, 3}}, QPointF(3, 3)},
        {"back and forth within it", 4, {{2, 0}, {-4, 0}, {1, 1}}, std::nullopt},
        {"once beyond, back near the press", 4, {{5, 0}, {1, 0}}, QPointF(1, 0)},
        {"a whole point short of a drag distance of 10", 9, {{9, 0}}, std::nullopt},
        {"the drag distance of 10", 9, {{0, 10}}, QPointF(0, 10)},
        {"10 along both sides together, 7 straight", 9, {{5, 5}}, std::nullopt},
    };
    for (const auto& [name, threshold, moves, offset] : cases) {
        SCOPED_TRACE(name);
        WindowDrag drag(threshold);
        const QPointF pressed(200, 300);
        drag.press(pressed);
        std::optional<QPointF> last;
        // Only the last move's answer is kept, which is what each case states.
        for (QPointF move : moves) last = drag.move(pressed + move);
        EXPECT_EQ(last, offset);
        EXPECT_EQ(drag.isDragging(), offset.has_value());
        // release returns true only if the press became a drag, and leaves neither a press nor a
        // drag behind.
        EXPECT_EQ(drag.release(), offset.has_value());
        EXPECT_FALSE(drag.isPressed());
        EXPECT_FALSE(drag.isDragging());
    }
}

TEST(WindowDrag, OnlyAHeldPressDrags) {
    WindowDrag drag(4);
    EXPECT_EQ(drag.move({100, 100}), std::nullopt) << "no press";
    EXPECT_FALSE(drag.release());

    drag.press({0, 0});
    EXPECT_TRUE(drag.move({10, 0}));
    drag.cancel();
    // After cancel, moves report nothing and release reports no drag, even though this press had
    // become a drag.
    EXPECT_EQ(drag.move({20, 0}), std::nullopt) << "a cancelled press";
    EXPECT_FALSE(drag.release());

    // A new press starts from its own point.
    drag.press({50, 50});
    EXPECT_EQ(drag.pressGlobal(), QPointF(50, 50));
    EXPECT_EQ(drag.move({52, 50}), std::nullopt);
    // Offsets are from the new press: (60, 50) minus (50, 50) is (10, 0), while the earlier move
    // of 2 stayed within the threshold of 4.
    EXPECT_EQ(drag.move({60, 50}), QPointF(10, 0));
    EXPECT_TRUE(drag.release());
    EXPECT_EQ(drag.move({80, 50}), std::nullopt) << "after the release";
}

} // namespace
} // namespace ruvo
