/*
 * Tests TextLine, a single line of text that can animate from an old text to a new one. It also
 * checks that the popover's ViewTextLine and the widget's WidgetText set a text alike. HeldClock,
 * whose progress the test sets by hand, freezes a change at a chosen point so that drawing can be
 * compared with exact positions and opacities. Each test needs a QApplication, which SetUp makes
 * sure exists.
 */
#include "AppUI/Support/ViewTextLine.h"
#include "DesktopKit/ChangeClock.h"
#include "DesktopKit/TextLine.h"
#include "Widget/WidgetText.h"

#include "Support/QtApplication.h"

#include <QApplication>

#include <gtest/gtest.h>

namespace ruvo {
namespace {

// A change clock held where the test puts it.
class HeldClock : public QObject, public ChangeClock {
public:
    explicit HeldClock(QObject* parent) : QObject(parent) {}

    // start always succeeds and begins at progress 0, like a change that has just started.
    bool start() override {
        running_ = true;
        at_ = 0;
        return true;
    }
    void finish() override { running_ = false; }
    bool isRunning() const override { return running_; }
    // A clock that is not running reports 1, so a finished change reads as complete.
    double progress() const override { return running_ ? at_ : 1; }
    void hold(double at) { at_ = at; }

private:
    bool running_ = false;
    double at_ = 0;
};

class TextLines : public ::testing::Test {
protected:
    void SetUp() override { testing::qtApplication<QApplication>("ruvo-desktop-kit-tests"); }
};

TEST_F(TextLines, AChangeMovesEachTextAsItsStyleSays) {
    using Motion = TextLine::Drawn::Motion;
    struct Case {
        TextLine::Change change;
        double travel; // how far a text goes, as a share of the line's height
    };
    // crossFade keeps both texts in place and only fades them; roll moves them by a full line
    // height.
    for (const Case& c : {Case{TextLine::Change::crossFade, 0}, Case{TextLine::Change::roll, 1}}) {
        SCOPED_TRACE(int(c.change));
        TextLine line(11, QFont::Normal, TextLine::Tone::primary);
        line.resize(200, 20);
        line.setText(QStringLiteral("2 rodando"), false);
        auto* clock = new HeldClock(&line);
        line.setChange(c.change, clock);
        line.changeFrom(QStringLiteral("1 rodando"));
        ASSERT_TRUE(line.isChanging());
        EXPECT_EQ(line.leavingText(), QStringLiteral("1 rodando"));
        clock->hold(0.25);
        const double height = line.contentsRect().height();
        // At progress 0.25 the leaving text has opacity 0.75 and has moved a quarter of the travel
        // up. The arriving text has opacity 0.25 and is still three quarters of the travel below.
        // For roll, a content height of 20 would put them at -5 and 15.
        std::vector<TextLine::Drawn> expected{
            {QStringLiteral("1 rodando"), 0, -0.25 * c.travel * height, 0.75, Motion::leaves},
            {QStringLiteral("2 rodando"), 0, 0.75 * c.travel * height, 0.25, Motion::arrives}};
        EXPECT_EQ(line.drawing(), expected);
        // Finishing the clock ends the change: no leaving text remains, and only the new text is
        // drawn.
        clock->finish();
        EXPECT_EQ(line.leavingText(), QString());
        EXPECT_EQ(line.drawing().size(), 1u);
    }
}

TEST_F(TextLines, AColourOfItsOwnAndHowNarrowItMayGrow) {
    TextLine line(11, QFont::Normal, TextLine::Tone::secondary);
    line.setText(QStringLiteral("Refatorar o parser de portas"), false);
    EXPECT_EQ(line.textColour(), TextLine::colour(TextLine::Tone::secondary, line.palette()));
    EXPECT_GT(line.minimumSizeHint().width(), 0);
    line.setColour(Qt::red);
    // A colour that was set stays in force after a later tone change.
    line.setTone(TextLine::Tone::accent);
    EXPECT_EQ(line.textColour(), QColor(Qt::red));
    line.setShrink(TextLine::Shrink::toNothing);
    // toNothing lets the line narrow to zero width while keeping its usual height.
    EXPECT_EQ(line.minimumSizeHint(), QSize(0, line.sizeHint().height()));
}

TEST_F(TextLines, ThePopoverAndTheWidgetSetATextAlike) {
    const QString words = QStringLiteral("Grupo · 2 de 3");
    ViewTextLine popover(Look::TextStyle::detail, TextLine::Tone::secondary);
    popover.setText(words);
    WidgetText widget(words, 11, QFont::Normal, Qt::white);
    // The popover's detail style and the widget's size 11, normal weight must give the same font,
    // and so the same size hint.
    EXPECT_EQ(popover.textFont(), widget.textFont());
    EXPECT_EQ(popover.sizeHint(), widget.sizeHint());
    EXPECT_EQ(popover.accessibleName(), words);
    EXPECT_EQ(widget.accessibleName(), words);
}

} // namespace
} // namespace ruvo
