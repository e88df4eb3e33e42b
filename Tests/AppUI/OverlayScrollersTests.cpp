/*
 * Tests overlayScrollers, which attaches an OverlayScrollerView anchor to a scroll area's content.
 * Once the content is shown inside a QScrollArea, the anchor finds the area and sets it to overlay
 * style: the scroll bars are hidden and a vertical and a horizontal OverlayScroller are drawn over
 * the content. Those scrollers fade in on scrolling and fade out after an idle delay, driven by an
 * AnimationTimeline. The tests advance a manual timeline by hand to check each fade step, and
 * follow the anchor through repeated attaches, style changes and moves of the content to another
 * area.
 */
#include "AppUI/Support/AnimationTimeline.h"
#include "AppUI/Support/OverlayScroller.h"
#include "AppUI/Support/OverlayScrollers.h"

#include "QtApplication.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleFactory>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace ruvo {
namespace {

struct Column {
    QScrollArea area;
    // The area takes ownership of the content in setWidget, so this raw new is not deleted here.
    QWidget* content = new QWidget;

    explicit Column(int contentHeight = 1200) {
        content->setFixedSize(280, contentHeight);
        area.setWidget(content);
        // A 460-high area over 1200 of content gives a vertical knob about 460 / 1200 of the
        // track.
        area.resize(300, 460);
    }
    // Counts every OverlayScroller below the area. Both tests of repeated setup rely on it staying
    // at 2.
    int scrollers() const { return int(area.findChildren<OverlayScroller*>().size()); }
};

class OverlayScrollersTest : public ::testing::Test {
protected:
    void SetUp() override { testing::application(); }

    // A manual timeline moves only when advance is called, so fade progress can be checked at
    // exact times.
    std::unique_ptr<AnimationTimeline> timeline{AnimationTimeline::manual(10)};
};

TEST_F(OverlayScrollersTest, TheEnclosingAreaGetsOverlayScrollers) {
    Column column;
    OverlayScrollerView* anchor = overlayScrollers(column.content, *timeline);
    // The anchor finds its area only once shown, so before show() it has none.
    EXPECT_EQ(anchor->scrollArea(), nullptr); // not shown yet
    column.area.show();
    EXPECT_EQ(anchor->scrollArea(), &column.area);
    EXPECT_TRUE(OverlayScrollerView::isOverlayStyle(&column.area));
    EXPECT_EQ(column.area.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(column.scrollers(), 2);
    // The content keeps the whole width: nothing is taken by a scroll bar.
    EXPECT_EQ(column.area.viewport()->width(), column.area.width() - 2 * column.area.frameWidth());
    EXPECT_TRUE(OverlayScrollerView::scroller(&column.area, Qt::Vertical)->autoHides());
    EXPECT_EQ(anchor->size(), QSize(0, 0));

    // Extra attach calls on an area already set up must not add scrollers.
    for (int i = 0; i < 3; ++i) anchor->attach();
    EXPECT_EQ(column.scrollers(), 2);
}

TEST_F(OverlayScrollersTest, ScrollingShowsTheKnobAndIdleFadesIt) {
    Column column;
    overlayScrollers(column.content, *timeline);
    column.area.show();
    auto* scroller = OverlayScrollerView::scroller(&column.area, Qt::Vertical);
    ASSERT_NE(scroller, nullptr);
    // Nothing has scrolled yet, so the knob is fully hidden.
    EXPECT_EQ(scroller->visibility(), 0);
    column.area.verticalScrollBar()->setValue(200);
    QRectF knob = scroller->knobRect();
    EXPECT_FALSE(knob.isEmpty());
    // The track is the scroller's height less an inset at each end.
    EXPECT_NEAR(knob.height() / (scroller->height() - 2 * OverlayScroller::inset), 460.0 / 1200, 0.05);
    // It fades in with the ease-out, stays while the content scrolls, and fades out once idle.
    const double fade = OverlayScroller::fadeDuration / 1000.0, idle = OverlayScroller::idleDelay / 1000.0;
    const double moment = 1e-6;
    const auto easeOut = [](double progress) {
        return QEasingCurve(QEasingCurve::OutCubic).valueForProgress(progress);
    };
    timeline->advance(fade / 2);
    EXPECT_NEAR(scroller->visibility(), easeOut(0.5), 1e-4);
    timeline->advance(fade / 2 + moment);
    EXPECT_EQ(scroller->visibility(), 1);
    timeline->advance(idle / 2);
    // Scrolling partway through the idle wait starts the countdown again from that moment.
    column.area.verticalScrollBar()->setValue(300); // the countdown starts again
    timeline->advance(idle - moment);
    EXPECT_EQ(scroller->visibility(), 1) << "the idle delay counts from the last scroll";
    // No frame client runs while the scroller only waits out its idle delay.
    EXPECT_EQ(timeline->frameClientCount(), 0u);
    timeline->advance(2 * moment);
    EXPECT_EQ(timeline->frameClientCount(), 1u) << "the fade out runs";
    timeline->advance(fade / 2);
    EXPECT_NEAR(scroller->visibility(), 1 - easeOut(0.5), 1e-4);
    timeline->advance(fade / 2 + moment);
    EXPECT_EQ(scroller->visibility(), 0);
    EXPECT_EQ(timeline->frameClientCount(), 0u);
    // The horizontal one has nothing to scroll and never shows.
    EXPECT_TRUE(OverlayScrollerView::scroller(&column.area, Qt::Horizontal)->knobRect().isEmpty());
}

TEST_F(OverlayScrollersTest, ShortContentHasNoKnob) {
    Column column(200);
    overlayScrollers(column.content, *timeline);
    column.area.show();
    auto* scroller = OverlayScrollerView::scroller(&column.area, Qt::Vertical);
    EXPECT_TRUE(scroller->knobRect().isEmpty());
    // With nothing to scroll, even a flash leaves the scroller hidden.
    scroller->flash();
    EXPECT_EQ(scroller->visibility(), 0);
}

TEST_F(OverlayScrollersTest, AnAreaAlreadyInOverlayStyleKeepsItsHiding) {
    Column column;
    column.area.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    column.area.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    (new OverlayScroller(&column.area, Qt::Vertical, *timeline))->setAutoHides(false);
    (new OverlayScroller(&column.area, Qt::Horizontal, *timeline))->setAutoHides(false);
    // The area is already hidden-bar with its own non-hiding scrollers, so these are kept and no
    // more are added.
    overlayScrollers(column.content, *timeline);
    column.area.show();
    EXPECT_EQ(column.scrollers(), 2);
    EXPECT_FALSE(OverlayScrollerView::scroller(&column.area, Qt::Vertical)->autoHides());
}

TEST_F(OverlayScrollersTest, TheOverlayStyleComesBackWithinOneTurn) {
    Column column;
    overlayScrollers(column.content, *timeline);
    column.area.show();
    column.area.setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    std::unique_ptr<QStyle> style(QStyleFactory::create("Fusion"));
    // Switching style and bar policy undoes the overlay setup. The anchor is expected to restore
    // it on a later turn of the event loop.
    column.area.setStyle(style.get()); // the style changes under the open column
    EXPECT_TRUE(testing::runUntil([&] { return OverlayScrollerView::isOverlayStyle(&column.area); }));
    EXPECT_EQ(column.scrollers(), 2);
    // Detaches the style before the unique_ptr deletes it at scope end, which happens before
    // column is destroyed.
    column.area.setStyle(nullptr);
}

TEST_F(OverlayScrollersTest, OutsideAScrollAreaItDoesNothing) {
    QWidget plain;
    QWidget* content = new QWidget(&plain);
    // The content's parent is a plain widget, so there is no area to find and no scroller is
    // created.
    OverlayScrollerView* anchor = overlayScrollers(content, *timeline);
    plain.show();
    anchor->attach();
    EXPECT_EQ(anchor->scrollArea(), nullptr);
    EXPECT_TRUE(plain.findChildren<OverlayScroller*>().isEmpty());
}

TEST_F(OverlayScrollersTest, ContentMovedToAnotherAreaConfiguresThatOne) {
    Column first;
    OverlayScrollerView* anchor = overlayScrollers(first.content, *timeline);
    first.area.show();
    QScrollArea second;
    second.resize(300, 300);
    second.show();
    second.setWidget(first.area.takeWidget());
    // Moving the content to another area reconfigures that area within 500 ms.
    EXPECT_TRUE(testing::runUntil([&] { return anchor->scrollArea() == &second; }, std::chrono::milliseconds(500)));
    EXPECT_TRUE(OverlayScrollerView::isOverlayStyle(&second));
    // Takes the content out of the second area and deletes it while both areas still exist.
    delete second.takeWidget();
}

} // namespace
} // namespace ruvo
