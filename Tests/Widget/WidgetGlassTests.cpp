/*
 * Checks how WidgetGlass turns a snapshot into an ordered list of glow colours and how it paints
 * the glass with those glows. The first test expects that only sessions needing approval add
 * orange, and that each running item category adds its tint once. Categories come in a fixed rank,
 * with unknown ones taking the secondary colour. The second test paints into an image and samples
 * pixels to find where each glow lands.
 */
#include "Widget/WidgetGlass.h"
#include "Widget/WidgetGlyph.h"
#include "Widget/WidgetLook.h"

#include "Support/QtApplication.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace ruvo {
namespace {

using State = WidgetSession::State;

WidgetItem running(std::string category, bool isRunning = true) {
    // The static counter lives across all calls, so every item gets a distinct id such as "i1",
    // "i2", even across cases.
    static int n = 0;
    return {"i" + std::to_string(++n), "t", std::move(category), isRunning};
}

TEST(WidgetGlass, GlowsFromSessionsAndRunningCategories) {
    struct Case {
        const char* name;
        std::vector<WidgetSession> sessions;
        std::vector<WidgetItem> items;
        std::vector<QColor> expected;
    };
    const QColor orange = WidgetLook::orange();
    const std::vector<Case> cases = {
        {"nothing", {}, {running("node", false)}, {}},
        {"working sessions only", {{"a", "t", "p", State::working}, {"b", "t", "p", State::waitingForInput}}, {}, {}},
        {"two waiting, mixed categories",
         {{"a", "t", "p", State::needsApproval}, {"b", "t", "p", State::needsApproval}},
         {running("docker"), running("node"), running("node"), running("custom")},
         {orange, WidgetGlyph::tint("node"), WidgetGlyph::tint("docker"), WidgetLook::secondary()}},
        {"one server", {}, {running("server")}, {WidgetGlyph::tint("server")}},
        {"stopped and transitions count by running",
         {},
         {{"x", "t", "database", false, WidgetItem::Transition::starting},
          {"y", "t", "kubernetes", true, WidgetItem::Transition::stopping}},
         {WidgetGlyph::tint("kubernetes")}},
        {"by rank",
         {},
         {running("server"), running("database"), running("kubernetes"), running("docker"), running("node")},
         {WidgetGlyph::tint("node"), WidgetGlyph::tint("docker"), WidgetGlyph::tint("kubernetes"),
          WidgetGlyph::tint("database"), WidgetGlyph::tint("server")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty snapshot, so groups and items from earlier cases never
        // leak in.
        WidgetSnapshot snapshot = WidgetSnapshot::empty();
        snapshot.sessions = c.sessions;
        snapshot.items = c.items;
        // Groups never glow.
        snapshot.groups.push_back({"group:1", "g", 3, 3, true});
        EXPECT_EQ(WidgetGlass::glowsFor(snapshot), c.expected);
    }
}

TEST(WidgetGlass, DrawsTheFirstGlowAtTheBottomTrailingCornerAndTheSecondAtTheLeading) {
    // The application object is created before any QPainter work in this test.
    testing::qtApplication<QApplication>("ruvo-widget-view-tests");
    auto paint = [](std::vector<QColor> glows) {
        QImage image(364, 170, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        WidgetGlass{std::move(glows)}.paint(painter, QRectF(0, 0, 364, 170), 22);
        painter.end();
        return image;
    };
    QImage plain = paint({});
    QImage glowing = paint({QColor(255, 0, 0), QColor(0, 0, 255), QColor(0, 255, 0)});
    // Corners outside the rounded outline stay clear.
    EXPECT_EQ(qAlpha(plain.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(plain.pixel(363, 169)), 0);
    // Without glows the glass is grey.
    QColor middle = plain.pixelColor(182, 160);
    EXPECT_EQ(middle.red(), middle.green());
    EXPECT_EQ(middle.green(), middle.blue());
    // The first near the bottom right, the second near the bottom left; the third never.
    QColor right = glowing.pixelColor(340, 150);
    QColor left = glowing.pixelColor(24, 150);
    // The 20-level margin requires the glow colour to clearly dominate, not merely tint the pixel.
    EXPECT_GT(right.red(), right.blue() + 20);
    EXPECT_GT(left.blue(), left.red() + 20);
    // Comparing the whole image against a two-glow painting shows that the third colour changes no
    // pixel.
    EXPECT_EQ(glowing, paint({QColor(255, 0, 0), QColor(0, 0, 255)}));
}

} // namespace
} // namespace ruvo
