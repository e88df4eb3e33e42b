/*
 * Tests DesktopPanelGlass, a widget that paints a rounded translucent fill or an opaque one, with
 * a darkening shade, and lays its child over itself. The shade moves along the AnimationTimeline
 * of a ViewEnvironment, and jumps when there is no environment or motion is reduced. Pixels are
 * checked by rendering the widget into a transparent image, and the child's geometry and mask are
 * read directly.
 */
#include "AppUI/Support/AnimationTimeline.h"
#include "AppUI/Support/ViewEnvironment.h"
#include "AppUI/Views/DesktopPanelGlass.h"
#include "QtApplication.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <memory>

namespace ruvo::testing {
namespace {

// Starts fully transparent, so a corner left unpainted reads alpha 0.
QImage grabbed(QWidget& widget) {
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

TEST(DesktopPanelGlass, ShadeMovesOnTheTimelineOrAtOnceWithReducedMotion) {
    application();
    std::unique_ptr<AnimationTimeline> timeline{AnimationTimeline::manual(0)};
    ViewEnvironment environment(*timeline);
    DesktopPanelGlass glass;
    glass.resize(300, 400);
    glass.show();
    EXPECT_EQ(glass.shade(), DesktopPanelGlass::shadeAlpha);
    // Without an environment, at once.
    glass.setShaded(true);
    EXPECT_EQ(glass.shade(), 0.52);

    glass.setEnvironment(&environment);
    glass.setShaded(false);
    // 0.175 seconds in, the shade lies strictly between the unshaded 0.26 and the shaded 0.52.
    timeline->advance(0.175);
    EXPECT_GT(glass.shade(), 0.26);
    EXPECT_LT(glass.shade(), 0.52);
    // Turned back mid-way, from where it is.
    glass.setShaded(true);
    double from = glass.shade();
    timeline->advance(0.01);
    // It starts from the current value, so it never drops below it.
    EXPECT_GE(glass.shade(), from);
    // 0.36 seconds after the reversal, the shade has reached 0.52 exactly.
    timeline->advance(0.35);
    EXPECT_EQ(glass.shade(), 0.52);

    // With reduced motion the change lands at 0.26 at once, with no advance.
    environment.setReduceMotion(true);
    glass.setShaded(false);
    EXPECT_EQ(glass.shade(), 0.26);
    EXPECT_FALSE(glass.isShaded());
}

TEST(DesktopPanelGlass, RoundedAndTranslucentOrAnOpaqueFill) {
    application();
    DesktopPanelGlass glass;
    glass.resize(300, 400);
    struct Case {
        bool translucent, shaded;
    };
    for (Case c : {Case{true, false}, Case{true, true}, Case{false, false}, Case{false, true}}) {
        glass.setTranslucent(c.translucent);
        glass.setShaded(c.shaded);
        QImage image = grabbed(glass);
        QColor corner = image.pixelColor(0, 0);
        QColor middle = image.pixelColor(150, 200);
        // fillColour gives the colour for a shade value; the middle pixel's alpha must match it
        // within 0.01 in every case.
        QColor expected = glass.fillColour(c.shaded ? 0.52 : 0.26);
        if (c.translucent) {
            EXPECT_EQ(corner.alpha(), 0) << "rounded corner";
            EXPECT_GT(middle.alpha(), 0);
            EXPECT_LT(middle.alpha(), 255);
        } else {
            EXPECT_EQ(corner.alpha(), 255);
            EXPECT_EQ(corner.rgb(), expected.rgb());
            EXPECT_EQ(middle.alpha(), 255);
        }
        EXPECT_NEAR(middle.alphaF(), expected.alphaF(), 0.01);
    }
    // The shade darkens: the shaded fill is darker than the plain one, in both forms.
    for (bool translucent : {true, false}) {
        glass.setTranslucent(translucent);
        QColor plain = glass.fillColour(0.26), shaded = glass.fillColour(0.52);
        // Each fill's lightness as seen over white, l·a + (1 − a). The shaded fill must come out
        // no lighter than the plain one, with 1e-9 allowed for rounding.
        EXPECT_LT(shaded.lightnessF() * shaded.alphaF() + (1 - shaded.alphaF()),
                  plain.lightnessF() * plain.alphaF() + (1 - plain.alphaF()) + 1e-9);
    }
}

TEST(DesktopPanelGlass, ContentFillsTheGlass) {
    application();
    DesktopPanelGlass glass;
    auto* content = new QWidget(&glass);
    glass.resize(320, 500);
    glass.show();
    QCoreApplication::processEvents();
    // The child fills the glass once laid out, then follows each resize at once.
    EXPECT_EQ(content->geometry(), QRect(0, 0, 320, 500));
    glass.resize(600, 500);
    EXPECT_EQ(content->geometry(), QRect(0, 0, 600, 500));
    // Cut to the rounded corners while translucent only.
    EXPECT_FALSE(content->mask().contains(QPoint(0, 0)));
    EXPECT_TRUE(content->mask().contains(QPoint(300, 250)));
    EXPECT_TRUE(content->mask().contains(QPoint(300, 0)));
    glass.setTranslucent(false);
    // Opaque, the mask is cleared, so nothing is cut.
    EXPECT_TRUE(content->mask().isEmpty());
}

// While the window widens or narrows, the content keeps its final width against the edge that stays.
TEST(DesktopPanelGlass, HeldContentKeepsItsWidthAgainstTheEdgeThatStays) {
    application();
    DesktopPanelGlass glass;
    auto* content = new QWidget(&glass);
    glass.resize(374, 700);
    glass.show();
    struct Case {
        Qt::Edge edge;
        int held;
        int glassWidth;
        QRect expected;
    };
    // On the left edge, the content stays at x 0 with the held width, whether that is wider or
    // narrower than the glass. On the right edge, its right side stays on the glass's right, so x
    // is the glass width minus the held width: 374 − 749 = −375.
    const Case cases[] = {
        {Qt::LeftEdge, 749, 374, QRect(0, 0, 749, 700)},
        {Qt::LeftEdge, 749, 500, QRect(0, 0, 749, 700)},
        {Qt::RightEdge, 749, 374, QRect(374 - 749, 0, 749, 700)},
        {Qt::RightEdge, 374, 749, QRect(749 - 374, 0, 374, 700)},
    };
    for (const auto& c : cases) {
        glass.resize(374, 700);
        glass.holdContentWidth(c.held, c.edge);
        glass.resize(c.glassWidth, 700);
        EXPECT_TRUE(glass.isHoldingContentWidth());
        EXPECT_EQ(content->geometry(), c.expected) << c.held << " " << c.glassWidth;
        // Cut to the glass's corners, where the glass is.
        QPoint glassCorner = content->mapFrom(&glass, QPoint(0, 0));
        EXPECT_FALSE(content->mask().contains(glassCorner));
        EXPECT_TRUE(content->mask().contains(content->mapFrom(&glass, QPoint(c.glassWidth / 2, 350))));
        // Once released, the content fills the glass again at its current width.
        glass.releaseContentWidth();
        EXPECT_EQ(content->geometry(), QRect(0, 0, c.glassWidth, 700));
    }
}

} // namespace
} // namespace ruvo::testing
