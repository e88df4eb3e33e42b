/*
 * Tests how a text line and a symbol change their content. It first checks how an old and a new
 * string split into pieces, so that only the changed digits roll. It then checks that every digit
 * takes the same width. The fixture builds a 300-wide window holding a ViewTextLine that starts at
 * "1 de 3 rodando" and a SymbolLabel named "folder", both tied to a ViewEnvironment over a manual
 * AnimationTimeline. Each test moves time itself with advance and reads isChanging, the leaving
 * and shown text, and frameClientCount. Reduced motion and a hidden window are checked to skip
 * changes or end them.
 */
#include "AppUI/Support/AnimationTimeline.h"
#include "AppUI/Support/ContentTransition.h"
#include "AppUI/Support/Look.h"
#include "AppUI/Support/ViewEnvironment.h"
#include "AppUI/Support/ViewTextLine.h"
#include "AppUI/Views/SymbolLabel.h"
#include "DesktopKit/TabularDigits.h"
#include "QtApplication.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace ruvo::testing {
namespace {

using Piece = ViewTextLine::Piece;

// Each expected piece is a before/after pair. An unchanged prefix stays in one piece, and numbers
// are matched from their last digit. For "9 rodando" to "10 rodando" the new "1" has no old digit
// and pairs with "", "9" rolls to "0", and " rodando" stays. When the words around the numbers
// differ, the whole text becomes a single piece.
TEST(NumericPieces, ChangedDigitsRollAloneAndNumbersLineUpOnTheirLastDigit) {
    struct Case {
        const char* name;
        QString before, after;
        std::vector<Piece> pieces;
    };
    const Case cases[] = {
        {"unchanged", "2 de 3", "2 de 3", {{"2 de 3", "2 de 3"}}},
        {"one digit", "1 de 3 rodando", "2 de 3 rodando", {{"1", "2"}, {" de 3 rodando", " de 3 rodando"}}},
        {"last digit of two", "12 de 30", "12 de 31", {{"12 de 3", "12 de 3"}, {"0", "1"}}},
        {"a digit more", "9 rodando", "10 rodando", {{"", "1"}, {"9", "0"}, {" rodando", " rodando"}}},
        {"a digit less", "10", "9", {{"1", ""}, {"0", "9"}}},
        {"other words", "1 item · parado", "rodando", {{"1 item · parado", "rodando"}}},
        {"digits where words were", "rodando", "2 rodando", {{"rodando", "2 rodando"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ViewTextLine::numericPieces(c.before, c.after), c.pieces);
    }
}

TEST(TabularDigits, EveryDigitTakesTheSameWidth) {
    // The application object must exist before a font's metrics are taken.
    application();
    QFontMetricsF metrics(Look::font(QFont(), 10, QFont::Medium));
    double one = TabularDigits::width(metrics, "1");
    for (const char* digit : {"0", "4", "7", "8"}) EXPECT_DOUBLE_EQ(TabularDigits::width(metrics, digit), one) << digit;
    // Equal widths also hold for strings of several digits, and for digits mixed with words.
    EXPECT_DOUBLE_EQ(TabularDigits::width(metrics, "11"), TabularDigits::width(metrics, "88"));
    EXPECT_DOUBLE_EQ(TabularDigits::width(metrics, "1 de 2"), TabularDigits::width(metrics, "8 de 9"));
}

class ContentTransitionTest : public ::testing::Test {
protected:
    // The first text is set before window.show(), while the window is still hidden, so it stands
    // at once and every test starts at rest.
    ContentTransitionTest() {
        window.setFixedWidth(300);
        auto* column = new QVBoxLayout(&window);
        line = new ViewTextLine(Look::TextStyle::detail, ViewTextLine::Tone::secondary);
        line->setChange(ViewTextLine::Change::numeric, environment);
        line->setText(QString("1 de 3 rodando"));
        column->addWidget(line);
        symbol = new SymbolLabel("folder", 14, ViewTextLine::Tone::secondary);
        symbol->setReplaceTransition(environment);
        column->addWidget(symbol);
        window.show();
    }

    // Made first: the window below needs it.
    QApplication& app = application();
    // The environment below keeps a reference to this timeline, so the timeline must be declared
    // before it. Time passes only through advance calls.
    std::unique_ptr<AnimationTimeline> timeline{AnimationTimeline::manual(10)};
    ViewEnvironment environment{*timeline};
    QWidget window;
    // The window owns line and symbol through its layout, so these raw pointers stay valid for the
    // whole test.
    ViewTextLine* line;
    SymbolLabel* symbol;
};

TEST_F(ContentTransitionTest, ANewNumberRollsInWithTheDefaultSpringAndEndsOnTheNewText) {
    line->setText(QString("2 de 3 rodando"));
    EXPECT_TRUE(line->isChanging());
    EXPECT_EQ(line->text(), "2 de 3 rodando");
    EXPECT_EQ(line->leavingText(), "1 de 3 rodando");
    // While a change runs, one client takes frames from the timeline. The count drops to zero once
    // the change settles.
    EXPECT_EQ(timeline->frameClientCount(), 1u);
    // The layout takes the new text at once.
    QFontMetricsF metrics(line->textFont());
    EXPECT_EQ(line->sizeHint().width(), int(std::ceil(metrics.horizontalAdvance("2 de 3 rodando"))));

    // Half the settling time keeps the change running, and the other half plus 0.01 s carries it
    // past its end.
    double settles = Look::defaultSpring().settlingDuration();
    timeline->advance(settles / 2);
    EXPECT_TRUE(line->isChanging());
    timeline->advance(settles / 2 + 0.01);
    EXPECT_FALSE(line->isChanging());
    EXPECT_EQ(line->leavingText(), "");
    EXPECT_EQ(line->shownText(), "2 de 3 rodando");
    EXPECT_EQ(timeline->frameClientCount(), 0u) << "no frames once at rest";
}

TEST_F(ContentTransitionTest, AChangeMidWayEndsOnTheNewestText) {
    line->setText(QString("2 de 3 rodando"));
    timeline->advance(0.1);
    // After 0.1 s, "2 de 3 rodando" is the text being shown, so it becomes the leaving text, not
    // "1 de 3 rodando".
    line->setText(QString("todos os 3 rodando"));
    EXPECT_TRUE(line->isChanging());
    EXPECT_EQ(line->leavingText(), "2 de 3 rodando");
    timeline->advance(0.5);
    line->setText(QString("3 itens · parados"));
    timeline->advance(Look::defaultSpring().settlingDuration() + 0.01);
    EXPECT_FALSE(line->isChanging());
    EXPECT_EQ(line->text(), "3 itens · parados");
    EXPECT_EQ(line->shownText(), "3 itens · parados");
}

TEST_F(ContentTransitionTest, ReducedMotionOrAHiddenWindowChangeAtOnce) {
    environment.setReduceMotion(true);
    line->setText(QString("2 de 3 rodando"));
    symbol->setName("folder.fill");
    EXPECT_FALSE(line->isChanging());
    EXPECT_FALSE(symbol->isReplacing());
    EXPECT_EQ(line->shownText(), "2 de 3 rodando");

    // With motion allowed again, a hidden window alone still makes each change immediate and
    // starts no frame client.
    environment.setReduceMotion(false);
    window.hide();
    line->setText(QString("3 de 3 rodando"));
    symbol->setName("folder");
    EXPECT_FALSE(line->isChanging());
    EXPECT_FALSE(symbol->isReplacing());
    EXPECT_EQ(timeline->frameClientCount(), 0u);
}

TEST_F(ContentTransitionTest, HidingTheWindowOrReducingMotionEndsAChangeUnderWay) {
    line->setText(QString("2 de 3 rodando"));
    symbol->setName("folder.fill");
    ASSERT_TRUE(line->isChanging());
    ASSERT_TRUE(symbol->isReplacing());
    // Hiding the window ends both running changes, not only new ones.
    window.hide();
    EXPECT_FALSE(line->isChanging());
    EXPECT_FALSE(symbol->isReplacing());
    EXPECT_EQ(timeline->frameClientCount(), 0u);

    window.show();
    line->setText(QString("3 de 3 rodando"));
    ASSERT_TRUE(line->isChanging());
    environment.setReduceMotion(true);
    EXPECT_FALSE(line->isChanging());
    EXPECT_EQ(line->text(), "3 de 3 rodando");
}

TEST_F(ContentTransitionTest, ASymbolIsReplacedBriefly) {
    symbol->setName("folder.fill");
    EXPECT_TRUE(symbol->isReplacing());
    EXPECT_EQ(symbol->name(), "folder.fill");
    // The replacement is still running at 0.2 s and over by 0.31 s.
    timeline->advance(0.2);
    EXPECT_TRUE(symbol->isReplacing());
    timeline->advance(0.11);
    EXPECT_FALSE(symbol->isReplacing());
}

TEST_F(ContentTransitionTest, ACrossFadeAndAnUnanimatedTextFollowTheirOwnRules) {
    // Switching to a cross-fade keeps the current text, so the fade leaves from "1 de 3 rodando".
    line->setChange(ViewTextLine::Change::crossFade, environment);
    line->setText(QString("Parado"));
    EXPECT_TRUE(line->isChanging());
    EXPECT_EQ(line->leavingText(), "1 de 3 rodando");
    // A text set without animation ends the fade and stands at once.
    line->setText(QString("Iniciando…"), false);
    EXPECT_FALSE(line->isChanging());
    EXPECT_EQ(line->shownText(), "Iniciando…");
    // With the immediate change, even an animated setText does not start a change.
    line->setChange(ViewTextLine::Change::immediate, environment);
    line->setText(QString("Parando…"));
    EXPECT_FALSE(line->isChanging());
}

TEST_F(ContentTransitionTest, ALineAsWideAsItsTextRollsOnlyItsChangedDigitsWhenItNarrowsOrWidens) {
    // As a row's status stands: as wide as its text, the rest of the row beside it.
    QWidget row;
    auto* stack = new QHBoxLayout(&row);
    auto* status = new ViewTextLine(Look::TextStyle::detail, ViewTextLine::Tone::secondary);
    // A fixed size policy keeps the line as wide as its text, while the stretch takes the rest of
    // the row.
    status->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    status->setChange(ViewTextLine::Change::numeric, environment);
    stack->addWidget(status);
    stack->addStretch(1);
    row.resize(300, 40);
    row.show();
    for (auto [before, after] : {std::pair{"10 de 12 rodando", "9 de 12 rodando"},
                                 {"9 de 12 rodando", "10 de 12 rodando"},
                                 {"100 itens", "99 itens"}}) {
        SCOPED_TRACE(before);
        status->setText(QString(before), false);
        // Events are processed so that the layout gives the line the width of its new text before
        // the next step.
        QCoreApplication::processEvents();
        status->setText(QString(after));
        QCoreApplication::processEvents();
        ASSERT_TRUE(status->isChanging());
        int frames = 0;
        // Each frame checks every drawn piece. No piece may be elided with "…", which would show
        // that the width was too narrow. Every piece that moves must be digits only. The cap of
        // 200 frames stops a change that never ends.
        for (; status->isChanging() && frames < 200; ++frames) {
            for (const auto& drawn : status->drawing()) {
                EXPECT_FALSE(drawn.text.contains(QChar(0x2026))) << drawn.text.toStdString();
                if (drawn.motion == ViewTextLine::Drawn::Motion::stays) continue;
                for (QChar letter : drawn.text) EXPECT_TRUE(letter.isDigit()) << drawn.text.toStdString();
            }
            timeline->advance(0.016);
        }
        // More than three frames proves the change really animated, and did not jump to the end.
        EXPECT_GT(frames, 3);
    }
}

} // namespace
} // namespace ruvo::testing
