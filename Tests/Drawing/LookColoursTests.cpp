/*
 * Checks that a palette's window colour alone decides dark against light, and that the orange
 * system colour switches with that same decision.
 */
#include "Drawing/LookColours.h"

#include <gtest/gtest.h>

#include <utility>

namespace ruvo {
namespace {

// Only the Window role is set; every other role keeps its default.
QPalette withWindow(const QColor& window) {
    QPalette palette;
    palette.setColor(QPalette::Window, window);
    return palette;
}

TEST(LookColours, TheLookIsDarkBelowHalfTheWindowColoursLightness) {
    // Greys 127 and 128 pin the threshold from both sides.
    const std::pair<QColor, bool> cases[] = {
        {QColor(0, 0, 0), true},        {QColor(0x1f, 0x1f, 0x21), true}, {QColor(127, 127, 127), true},
        {QColor(128, 128, 128), false}, {QColor(236, 236, 236), false},   {QColor(255, 255, 255), false},
        {QColor(0, 0, 255), false}, // a full colour sits at half lightness
    };
    for (const auto& [window, dark] : cases) {
        EXPECT_EQ(Look::isDark(withWindow(window)), dark) << window.name().toStdString();
        // The system colours follow the same check.
        EXPECT_EQ(Look::orange(withWindow(window)), dark ? QColor(255, 159, 10) : QColor(255, 149, 0));
    }
}

} // namespace
} // namespace ruvo
