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
    QWidget* content = new QWidget;

    explicit Column(int contentHeight = 1200) {
        content->setFixedSize(280, contentHeight);
        area.setWidget(content);
        area.resize(300, 460);
    }
    int scrollers() const { return int(area.findChildren<OverlayScroller*>().size()); }
};

class OverlayScrollersTest : public ::testing::Test {
protected:
    void SetUp() override { testing::application(); }
};

TEST_F(OverlayScrollersTest, TheEnclosingAreaGetsOverlayScrollers) {
    Column column;
    OverlayScrollerView* anchor = overlayScrollers(column.content);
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

    for (int i = 0; i < 3; ++i) anchor->attach();
    EXPECT_EQ(column.scrollers(), 2);
}

TEST_F(OverlayScrollersTest, ScrollingShowsTheKnobAndIdleFadesIt) {
    Column column;
    overlayScrollers(column.content);
    column.area.show();
    auto* scroller = OverlayScrollerView::scroller(&column.area, Qt::Vertical);
    ASSERT_NE(scroller, nullptr);
    EXPECT_EQ(scroller->visibility(), 0);
    column.area.verticalScrollBar()->setValue(200);
    QRectF knob = scroller->knobRect();
    EXPECT_FALSE(knob.isEmpty());
    EXPECT_NEAR(knob.height() / (scroller->height() - 2 * OverlayScroller::inset), 460.0 / 1200, 0.05);
    EXPECT_TRUE(testing::processEventsUntil([&] { return scroller->visibility() == 1; }));
    EXPECT_TRUE(testing::processEventsUntil([&] { return scroller->visibility() == 0; }));
    // The horizontal one has nothing to scroll and never shows.
    EXPECT_TRUE(OverlayScrollerView::scroller(&column.area, Qt::Horizontal)->knobRect().isEmpty());
}

TEST_F(OverlayScrollersTest, ShortContentHasNoKnob) {
    Column column(200);
    overlayScrollers(column.content);
    column.area.show();
    auto* scroller = OverlayScrollerView::scroller(&column.area, Qt::Vertical);
    EXPECT_TRUE(scroller->knobRect().isEmpty());
    scroller->flash();
    EXPECT_EQ(scroller->visibility(), 0);
}

TEST_F(OverlayScrollersTest, AnAreaAlreadyInOverlayStyleKeepsItsHiding) {
    Column column;
    column.area.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    column.area.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    (new OverlayScroller(&column.area, Qt::Vertical))->setAutoHides(false);
    (new OverlayScroller(&column.area, Qt::Horizontal))->setAutoHides(false);
    overlayScrollers(column.content);
    column.area.show();
    EXPECT_EQ(column.scrollers(), 2);
    EXPECT_FALSE(OverlayScrollerView::scroller(&column.area, Qt::Vertical)->autoHides());
}

TEST_F(OverlayScrollersTest, TheOverlayStyleComesBackWithinOneTurn) {
    Column column;
    overlayScrollers(column.content);
    column.area.show();
    column.area.setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    std::unique_ptr<QStyle> style(QStyleFactory::create("Fusion"));
    column.area.setStyle(style.get()); // the style changes under the open column
    EXPECT_TRUE(testing::processEventsUntil([&] { return OverlayScrollerView::isOverlayStyle(&column.area); }, 200));
    EXPECT_EQ(column.scrollers(), 2);
    column.area.setStyle(nullptr);
}

TEST_F(OverlayScrollersTest, OutsideAScrollAreaItDoesNothing) {
    QWidget plain;
    QWidget* content = new QWidget(&plain);
    OverlayScrollerView* anchor = overlayScrollers(content);
    plain.show();
    anchor->attach();
    EXPECT_EQ(anchor->scrollArea(), nullptr);
    EXPECT_TRUE(plain.findChildren<OverlayScroller*>().isEmpty());
}

TEST_F(OverlayScrollersTest, ContentMovedToAnotherAreaConfiguresThatOne) {
    Column first;
    OverlayScrollerView* anchor = overlayScrollers(first.content);
    first.area.show();
    QScrollArea second;
    second.resize(300, 300);
    second.show();
    second.setWidget(first.area.takeWidget());
    EXPECT_TRUE(testing::processEventsUntil([&] { return anchor->scrollArea() == &second; }, 500));
    EXPECT_TRUE(OverlayScrollerView::isOverlayStyle(&second));
    delete second.takeWidget();
}

} // namespace
} // namespace ruvo
