/*
 * Tests ProcessGlyph, the small animated symbol for a process, through what it paints, its layer
 * view and how it asks for animation frames. Each test builds glyphs on the fixture's manual
 * AnimationTimeline, and moves time only through advance, so frames are deterministic. A glyph's
 * GlyphLayerView is a separate widget that can sit in an ancestor so the glow and the bob can
 * spill past the glyph's own frame. The tests check that it follows, hides and dies with the
 * glyph. Motion can be paused through a chain of ViewEnvironments or reduced, and the timeline's
 * frame client count shows whether any glyph still wants frames.
 */
#include "AppUI/Glyph/GlyphLayerView.h"
#include "AppUI/Glyph/ProcessGlyph.h"
#include "AppUI/Support/AnimationTimeline.h"
#include "AppUI/Support/ViewEnvironment.h"

#include "QtApplication.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QImage>
#include <QPainter>
#include <QPointer>

#include <gtest/gtest.h>

#include <memory>

namespace ruvo {
namespace {

class ProcessGlyphTest : public ::testing::Test {
protected:
    // Every widget below needs a QApplication, so each test makes sure the shared one exists
    // before it starts.
    void SetUp() override { testing::application(); }
    // Declared before environment because environment is built from *timeline, and members are set
    // up in declaration order.
    std::unique_ptr<AnimationTimeline> timeline{AnimationTimeline::manual(100)};
    ViewEnvironment environment{*timeline};
};

// Renders the widget and its children onto a transparent image and counts the pixels with any
// alpha, so a widget that paints nothing gives 0.
int paintedPixels(QWidget& widget) {
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) count += qAlpha(image.pixel(x, y)) > 0;
    return count;
}

TEST_F(ProcessGlyphTest, FramesTheSymbolSixPointsLarger) {
    ProcessGlyph glyph(ProcessCategory::docker, GlyphPhase::running(), 14, environment);
    EXPECT_EQ(glyph.symbolSize(), 14);
    // The frame is the symbol size plus six: 14 + 6 = 20 on each side.
    EXPECT_EQ(glyph.width(), 20);
    EXPECT_EQ(glyph.height(), 20);
    // A glyph with no parent keeps its layer over its own rect, with no overflow margin.
    EXPECT_EQ(glyph.layerView()->geometry(), glyph.rect());
    // Out of the 400 pixels in a 20 by 20 frame, more than 40 must be inked.
    EXPECT_GT(paintedPixels(glyph), 40);
    auto configuration = glyph.configuration();
    EXPECT_EQ(configuration.symbol, "shippingbox.fill");
    EXPECT_EQ(configuration.animation, GlyphAnimation::bob(1.5, 2.2));
    EXPECT_TRUE(configuration.animates);
}

TEST_F(ProcessGlyphTest, TheGlowAndTheBobReachPastTheFrame) {
    // A row holding a running glyph in a 20-point frame, as the rows do.
    QWidget row;
    row.resize(120, 60);
    row.setPalette(QPalette(Qt::white));
    row.setAutoFillBackground(true);
    auto* frame = new QWidget(&row);
    frame->setFixedSize(20, 20);
    frame->move(50, 20);
    // With symbol 15 the glyph is 21 by 21 in a 20 by 20 frame, so (20 - 21) / 2 truncates to 0
    // and the glyph sits at the frame's corner.
    auto* glyph = new ProcessGlyph(ProcessCategory::docker, GlyphPhase::running(), 15, environment, frame);
    glyph->move((20 - glyph->width()) / 2, (20 - glyph->height()) / 2);
    row.show();
    timeline->advance(1); // the glow has come up
    QRect frameRect = frame->geometry();
    // The layer stands over the frame in the row, larger by the overflow on every side.
    GlyphLayerView* layer = glyph->layerView();
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->parentWidget(), &row);
    // The layer belongs to the row, not the frame. Its geometry is the glyph's rect mapped into
    // row coordinates and grown by ProcessGlyph::overflow on every side.
    EXPECT_EQ(layer->geometry(), QRect(glyph->mapTo(&row, QPoint(0, 0)), glyph->size())
                                     .adjusted(-ProcessGlyph::overflow, -ProcessGlyph::overflow, ProcessGlyph::overflow,
                                               ProcessGlyph::overflow));
    // Ink beside the frame, over a whole bob cycle: the glow at the sides and the lift above.
    QImage picture;
    // Counts the pixels in a band that differ from the row's white background, so any of them is
    // ink from the layer.
    auto inkOutside = [&](QRect band) {
        int count = 0;
        for (int y = band.top(); y <= band.bottom(); ++y)
            for (int x = band.left(); x <= band.right(); ++x) count += picture.pixel(x, y) != qRgb(255, 255, 255);
        return count;
    };
    int sides = 0, above = 0;
    // Samples twelve moments, 0.2 apart, so the bob's lift is caught at some phase rather than
    // only at rest.
    for (int step = 0; step < 12; ++step) {
        timeline->advance(0.2);
        // Converting to RGB32 drops alpha, so pixels compare exactly against qRgb(255, 255, 255).
        picture = row.grab().toImage().convertToFormat(QImage::Format_RGB32);
        sides += inkOutside(QRect(frameRect.left() - 4, frameRect.top(), 4, frameRect.height())) +
                 inkOutside(QRect(frameRect.right() + 1, frameRect.top(), 4, frameRect.height()));
        above += inkOutside(QRect(frameRect.left(), frameRect.top() - 4, frameRect.width(), 4));
    }
    EXPECT_GT(sides, 0);
    EXPECT_GT(above, 0);

    // It follows the frame and hides and shows with it; it goes with the glyph.
    frame->move(10, 30);
    // Checked with no event processing in between, so the layer has to follow the frame's move at
    // once.
    EXPECT_EQ(layer->geometry().topLeft(),
              glyph->mapTo(&row, QPoint(0, 0)) - QPoint(ProcessGlyph::overflow, ProcessGlyph::overflow));
    frame->hide();
    EXPECT_FALSE(layer->isVisible());
    frame->show();
    EXPECT_TRUE(layer->isVisible());
    glyph->hide();
    EXPECT_FALSE(layer->isVisible());
    glyph->show();
    EXPECT_TRUE(layer->isVisible());
    QPointer<GlyphLayerView> watched(layer);
    // Deleting the frame deletes the glyph, and the layer must go with it even though the row is
    // its parent. QPointer turns null when it does.
    delete frame;
    EXPECT_TRUE(watched.isNull());
}

TEST_F(ProcessGlyphTest, AFrameMadeBeforeItsRowHandsTheLayerToTheRow) {
    // A glyph button is made on its own and put in the row's layout afterwards.
    QWidget row;
    auto* line = new QHBoxLayout(&row);
    auto* button = new QWidget;
    button->setFixedSize(20, 20);
    auto* glyph = new ProcessGlyph(ProcessCategory::database, GlyphPhase::running(), 15, environment, button);
    line->addWidget(button);
    row.show();
    // The button joins the row only through the layout, so events are processed to let the layer
    // move up to the row before it is checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(glyph->layerView()->parentWidget(), &row);
    EXPECT_TRUE(glyph->layerView()->isVisible());
    // Checked by centre, since the layer's size includes the overflow margin.
    EXPECT_EQ(glyph->layerView()->geometry().center(), QRect(glyph->mapTo(&row, QPoint(0, 0)), glyph->size()).center());
}

TEST_F(ProcessGlyphTest, AnUnknownCategoryGetsTheFallbackStyle) {
    // The category name is "Docker" with a capital letter, so it matches no known category and
    // gets the fallback symbol, tint and pulse.
    ProcessGlyph glyph(ProcessCategory{"Docker"}, GlyphPhase::running(), 14, environment);
    EXPECT_EQ(glyph.configuration().symbol, "circle.hexagongrid.fill");
    EXPECT_EQ(glyph.configuration().tint, CategoryTint::secondary());
    EXPECT_EQ(glyph.configuration().animation, GlyphAnimation::pulse(0.6, 2.4));
    EXPECT_GT(paintedPixels(glyph), 40);
}

TEST_F(ProcessGlyphTest, PausingAContainerStopsEveryGlyphBelowIt) {
    QWidget popover;
    QWidget row(&popover);
    // The row is a container of its own inside the popover's.
    ViewEnvironment& popoverEnvironment = environment;
    // A child environment: when it has no setting of its own, its pause follows
    // popoverEnvironment.
    ViewEnvironment rowEnvironment(&popoverEnvironment);
    auto* bobbing = new ProcessGlyph(ProcessCategory::docker, GlyphPhase::running(), 14, rowEnvironment, &row);
    auto* blinking = new ProcessGlyph(ProcessCategory::node, GlyphPhase::starting(), 14, rowEnvironment, &row);
    popover.show();
    EXPECT_TRUE(bobbing->layerView()->model().isAnimating());
    EXPECT_TRUE(blinking->layerView()->model().isAnimating());
    // One frame client for each animating glyph once the popover is shown.
    EXPECT_EQ(timeline->frameClientCount(), 2u);

    popoverEnvironment.setGlyphMotionPaused(true);
    EXPECT_FALSE(bobbing->configuration().animates);
    EXPECT_FALSE(bobbing->layerView()->model().isAnimating());
    EXPECT_FALSE(blinking->layerView()->model().isAnimating());
    // Pausing the outer environment reaches both glyphs through rowEnvironment and releases all
    // their frame clients.
    EXPECT_EQ(timeline->frameClientCount(), 0u);

    // A glyph added under the paused container starts paused.
    auto* later = new ProcessGlyph(ProcessCategory::database, GlyphPhase::running(), 14, rowEnvironment, &row);
    EXPECT_FALSE(later->layerView()->model().isAnimating());

    popoverEnvironment.setGlyphMotionPaused(false);
    // On resume each model's container holds its named animation again, "motion" for the running
    // glyphs and "starting" for the starting one, at the current time.
    EXPECT_TRUE(bobbing->layerView()->model().container().has("motion", timeline->now()));
    EXPECT_TRUE(blinking->layerView()->model().container().has("starting", timeline->now()));
    EXPECT_TRUE(later->layerView()->model().container().has("motion", timeline->now()));

    // A nearer container decides.
    popoverEnvironment.setGlyphMotionPaused(true);
    // The row's own false overrides the popover's pause, so the nearest environment with a setting
    // wins.
    rowEnvironment.setGlyphMotionPaused(false);
    EXPECT_TRUE(bobbing->configuration().animates);
}

TEST_F(ProcessGlyphTest, ReduceMotionKeepsColoursAndGlowButNoMotion) {
    QWidget window;
    // Set before the glyph is built, so the glyph starts under reduced motion.
    environment.setReduceMotion(true);
    auto* glyph = new ProcessGlyph(ProcessCategory::server, GlyphPhase::running(), 14, environment, &window);
    const auto& model = glyph->layerView()->model();
    EXPECT_FALSE(model.isAnimating());
    // Still shown without motion: while running, the first wave layer is fully opaque and the
    // container's shadow sits at 0.45.
    EXPECT_EQ(model.waveLayer(0).opacity, 1);
    EXPECT_EQ(model.container().shadowOpacity, 0.45);
    glyph->setPhase(GlyphPhase::idle());
    // Idle clears both the wave and the shadow, so reduced motion keeps the glow tied to the
    // phase.
    EXPECT_EQ(model.waveLayer(0).opacity, 0);
    EXPECT_EQ(model.container().shadowOpacity, 0);
}

TEST_F(ProcessGlyphTest, AsksForFramesOnlyWhileShownAndMoving) {
    QWidget window;
    auto* glyph = new ProcessGlyph(ProcessCategory::database, GlyphPhase::running(), 14, environment, &window);
    // A glyph in a window that is not shown asks for no frames.
    EXPECT_EQ(timeline->frameClientCount(), 0u); // not shown yet
    window.show();
    EXPECT_EQ(timeline->frameClientCount(), 1u);
    window.hide();
    EXPECT_EQ(timeline->frameClientCount(), 0u);
    window.show();
    glyph->setPhase(GlyphPhase::stopping(Date{1}));
    // A stopping phase keeps one client while the glyph settles, even though it is no longer
    // running.
    EXPECT_EQ(timeline->frameClientCount(), 1u); // settling
    timeline->advance(1.2);                      // the next frame paints the glyph at rest
    // The client is released on the frame that paints the glyph at rest, so the test polls for it
    // instead of checking right away.
    EXPECT_TRUE(testing::runUntil([&] { return timeline->frameClientCount() == 0; }));
    glyph->setPhase(GlyphPhase::stopped());
    EXPECT_EQ(timeline->frameClientCount(), 0u);
}

TEST_F(ProcessGlyphTest, MovingPhasesPaintDifferentFrames) {
    // Rendered directly without a window, so time alone must change what a running glyph paints.
    ProcessGlyph glyph(ProcessCategory::kubernetes, GlyphPhase::running(), 14, environment);
    auto frame = [&] {
        QImage image(glyph.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        glyph.render(&image);
        return image;
    };
    QImage first = frame();
    timeline->advance(0.7);
    EXPECT_NE(frame(), first);
    environment.setGlyphMotionPaused(true);
    QImage still = frame();
    timeline->advance(0.7);
    // Once paused, a further 0.7 of time leaves the picture unchanged.
    EXPECT_EQ(frame(), still);
}

TEST_F(ProcessGlyphTest, AChangeOfPaletteRedrawsAtOnce) {
    // A stopped glyph is drawn in the palette's secondary text colour.
    ProcessGlyph glyph(ProcessCategory::database, GlyphPhase::stopped(), 14, environment);
    QPalette light(Qt::white);
    light.setColor(QPalette::WindowText, Qt::black);
    QPalette dark(QColor(40, 40, 40));
    dark.setColor(QPalette::WindowText, Qt::white);
    auto frame = [&] {
        // A doubled image at device pixel ratio 2 renders at high resolution, with more pixels to
        // compare.
        QImage image(glyph.size() * 2, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(2);
        image.fill(Qt::transparent);
        glyph.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image;
    };
    // The mean lightness of the painted pixels.
    auto inkedLightness = [](const QImage& image) {
        // Averages the lightness of pixels with any alpha, and returns 0 when none are painted, so
        // the division never sees a zero count.
        double sum = 0;
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (QColor colour = image.pixelColor(x, y); colour.alpha() > 0) {
                    sum += colour.lightnessF();
                    ++count;
                }
        return count > 0 ? sum / count : 0;
    };
    glyph.setPalette(light);
    QImage first = frame();
    glyph.setPalette(dark);
    QImage darker = frame();
    EXPECT_NE(darker, first);
    // Under the dark palette the window text is white, so the stopped glyph's ink must come out
    // lighter.
    EXPECT_GT(inkedLightness(darker), inkedLightness(first));
    glyph.setPalette(light);
    // Going back to the light palette gives an identical image, so nothing from the dark palette
    // lingers.
    EXPECT_EQ(frame(), first);
}

TEST_F(ProcessGlyphTest, IsHiddenFromAssistiveTechnologies) {
    ProcessGlyph glyph(ProcessCategory::node, GlyphPhase::running(), 14, environment);
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&glyph);
    ASSERT_NE(accessible, nullptr);
    // Marked invisible, with no role, so assistive tools pass over the glyph.
    EXPECT_TRUE(accessible->state().invisible);
    EXPECT_EQ(accessible->role(), QAccessible::NoRole);
}

} // namespace
} // namespace ruvo
