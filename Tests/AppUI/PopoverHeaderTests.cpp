/*
 * Tests the popover header: the fixture feeds a scripted registry snapshot with a chosen number of
 * running items and working sessions, refreshes the model, then lays a PopoverHeader out inside a
 * fixed-width window. The tests step a manual animation timeline frame by frame to follow how the
 * summary line rolls from one count to another. They also check that the title, the summary and
 * the menu button line up in two fonts, and that a preferences write that fails is logged while
 * the menu keeps showing the stored value. makeHeader dereferences the model, so each test calls
 * makeModel before it.
 */
#include "AppModel/ModelTestSupport.h"
#include "AppUI/Support/AnimationTimeline.h"
#include "AppUI/Support/Look.h"
#include "AppUI/Support/ViewTextLine.h"
#include "AppUI/Views/PlainButton.h"
#include "AppUI/Views/PlainLabel.h"
#include "AppUI/Views/PopoverHeader.h"
#include "AppUI/Views/ViewContext.h"
#include "QtApplication.h"
#include "Support/Files.h"
#include "Support/LogCapture.h"
#include "Support/ReadOnlyFolder.h"

#include <QAction>
#include <QFontMetricsF>
#include <QMenu>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <map>

namespace ruvo::testing {
namespace {

class HeaderTest : public ModelTest {
protected:
    // Calling application() here makes it run before any widget a test creates.
    HeaderTest() { application(); }

    // `running` running items and `sessions` active Claude sessions, refreshed.
    void show(int running, int sessions) {
        // A fresh snapshot each call replaces whatever the registry held, so a second call sets
        // the counts instead of adding to them.
        RegistrySnapshot snapshot;
        // Each item gets its own name and a distinct number from 5000 on, so no two items collide.
        for (int i = 0; i < running; ++i)
            snapshot.items.push_back(makeItem("item" + std::to_string(i), ProcessCategory::server, 5000 + i));
        for (int i = 0; i < sessions; ++i) {
            ClaudeSession session("s" + std::to_string(i), ClaudeSession::State::working);
            // Giving the session a process reference makes it count as an active session; ended
            // sessions elsewhere in these tests have theirs reset.
            session.process = ProcessReference{7000 + i, Date{1}};
            snapshot.claudeSessions.push_back(session);
        }
        registry->setSnapshot(snapshot);
        // The snapshot reaches the model, and so the header, only through refresh.
        refresh();
    }

    // A header as wide as the popover's without the session column: 360 less 14 on each side.
    PopoverHeader& makeHeader() {
        // A new context on each call, built on the current model; the loop test drops the old one
        // at the end of every case.
        context = std::make_unique<ViewContext>(*model, *timeline);
        window = std::make_unique<QWidget>();
        window->setFixedWidth(332);
        auto* column = new QVBoxLayout(window.get());
        column->setContentsMargins(0, 0, 0, 0);
        // The layout reparents the header to the window, so the window owns it and the raw pointer
        // stays valid only while the window lives.
        header = new PopoverHeader(*context, Preferences(preferencesPath()), {});
        column->addWidget(header);
        window->show();
        // Runs the pending layout so the header's geometry is final before a test measures it.
        QCoreApplication::processEvents();
        return *header;
    }

    // A manual timeline moves only when advance is called, which lets the tests stop at each
    // frame.
    std::unique_ptr<AnimationTimeline> timeline{AnimationTimeline::manual(0)};
    std::unique_ptr<ViewContext> context;
    std::unique_ptr<QWidget> window;
    // Non-owning: the header belongs to the window.
    PopoverHeader* header = nullptr;
};

TEST_F(HeaderTest, OnlyTheDigitsThatChangeRollAndTheSummaryIsNeverCutWhileItFits) {
    struct Case {
        int before, after, sessions;
    };
    // The cases cross digit counts in both directions (9 and 10, 99 and 100), change one digit or
    // two (19 to 20), and add a session suffix after the number, so the rolling part sits at
    // different places in the text.
    const Case cases[] = {{1, 2, 0},    {2, 1, 0},    {9, 10, 0},  {10, 9, 0}, {19, 20, 0}, {20, 19, 0},
                          {100, 99, 0}, {99, 100, 0}, {10, 11, 0}, {2, 1, 3},  {10, 9, 1},  {99, 100, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.before) + " to " + std::to_string(c.after) + " with " +
                     std::to_string(c.sessions) + " sessions");
        // A new model per case, so no row, session or animation carries over from the case before.
        makeModel();
        show(c.before, c.sessions);
        ViewTextLine* summary = makeHeader().summaryLine();
        QFontMetricsF metrics(summary->textFont());
        const QRectF area = summary->contentsRect();
        const double right = area.left() + area.width();
        // The right end of a drawn piece is its left edge plus the width of its text in the
        // summary's own font.
        auto rightEnd = [&](const ViewTextLine::Drawn& drawn) {
            return drawn.left + metrics.horizontalAdvance(drawn.text);
        };
        auto still = [](const ViewTextLine::Drawn& drawn) {
            return drawn.motion == ViewTextLine::Drawn::Motion::stays;
        };

        // At rest, the summary ends at the menu button.
        auto resting = summary->drawing();
        // With nothing changing, the whole summary is drawn as a single piece.
        ASSERT_EQ(resting.size(), 1u);
        EXPECT_NEAR(rightEnd(resting[0]), right, 0.01);

        show(c.after, c.sessions);
        ASSERT_TRUE(summary->isChanging());
        // places records the first left edge of each staying piece, and every later frame compares
        // against it.
        std::map<QString, double> places; // where each piece that stays stands (one of each text in these cases)
        int frames = 0;
        // The 200-frame cap stops a stuck animation from looping forever; at 0.016 seconds a
        // frame, that is 3.2 seconds of timeline.
        while (summary->isChanging() && frames < 200) {
            ++frames;
            const auto drawing = summary->drawing();
            double lastStill = -1;
            for (const auto& drawn : drawing) {
                // U+2026 is the ellipsis that eliding adds, so finding it means the text was cut.
                EXPECT_FALSE(drawn.text.contains(QChar(0x2026)))
                    << drawn.text.toStdString() << " cut, frame " << frames;
                EXPECT_LE(rightEnd(drawn), right + 0.01) << drawn.text.toStdString();
                if (still(drawn)) {
                    // emplace keeps the first position it saw; later frames return that stored
                    // value instead of replacing it.
                    auto [place, added] = places.emplace(drawn.text, drawn.left);
                    EXPECT_DOUBLE_EQ(drawn.left, place->second) << drawn.text.toStdString() << " moved";
                    lastStill = std::max(lastStill, rightEnd(drawn));
                } else {
                    // Only digits roll, never the words.
                    for (QChar letter : drawn.text) EXPECT_TRUE(letter.isDigit()) << drawn.text.toStdString();
                }
            }
            // The words after the number stay where they stood before the change.
            EXPECT_NEAR(lastStill, right, 0.01) << "frame " << frames;
            // One frame at roughly 60 frames a second.
            timeline->advance(0.016);
        }
        // More than three frames shows the change actually animated rather than jumping.
        EXPECT_GT(frames, 3);
        EXPECT_FALSE(summary->isChanging());
        auto after = summary->drawing();
        ASSERT_EQ(after.size(), 1u);
        // Once settled, the single piece is the full new text.
        EXPECT_EQ(after[0].text, summary->text());
        EXPECT_NEAR(rightEnd(after[0]), right, 0.01);
        // The window, and the header it owns, goes before the context the header was built on.
        window.reset();
        context.reset();
    }
}

TEST_F(HeaderTest, TheMenuButtonStandsCentredOnTheLineOfTheTexts) {
    makeModel();
    show(2, 1);
    PopoverHeader& shown = makeHeader();
    auto* title = shown.findChild<PlainLabel*>("title");
    ASSERT_NE(title, nullptr);
    ViewTextLine* summary = shown.summaryLine();
    PlainButton* button = shown.menuButton();
    // The menu button has a fixed size that does not follow the font.
    EXPECT_EQ(button->size(), QSize(22, 18));

    // In the first font and in another one the header is given later.
    for (bool later : {false, true}) {
        SCOPED_TRACE(later ? "another font" : "first font");
        if (later) {
            // A font set on the window reaches the header's children; processing events lets them
            // lay out again in it.
            window->setFont(QFont("Inter"));
            QCoreApplication::processEvents();
        }
        // The title's baseline is its top, plus the top of its contents, plus the font's ascent.
        const double titleBaseline =
            title->y() + title->contentsRect().top() + QFontMetricsF(title->textFont()).ascent();
        const double summaryBaseline = summary->y() + summary->baseline();
        EXPECT_NEAR(titleBaseline, summaryBaseline, 0.5) << "one baseline";
        // The symbol's middle is half a capital above the baseline.
        const double capital = QFontMetricsF(Look::font(shown.font(), 11, QFont::DemiBold)).capHeight();
        const double middle = button->y() + button->height() / 2.0;
        EXPECT_NEAR(middle, summaryBaseline - capital / 2, 0.5);
        // Nothing stands out of the header.
        for (QWidget* part :
             {static_cast<QWidget*>(title), static_cast<QWidget*>(summary), static_cast<QWidget*>(button)})
            EXPECT_TRUE(shown.rect().contains(part->geometry())) << part->objectName().toStdString();
    }
}

TEST_F(HeaderTest, ATaskbarIconChoiceThatCannotBeStoredIsLoggedAndTheMenuShowsTheStoredState) {
    // The stored preference starts true, so the checked state can be told apart from a default.
    writeFile(preferencesPath(), R"({"showDockIcon": true})");
    makeModel();
    PopoverHeader& shown = makeHeader();
    // Emitting aboutToShow is what makes the menu read the stored preferences into its checks.
    emit shown.menu()->aboutToShow();
    QAction* dock = shown.action("Mostrar ícone no Dock");
    ASSERT_TRUE(dock->isChecked());

    LogCapture log;
    ReadOnlyFolder readOnly(folder / "config/Ruvo");
    // holds() is false where the folder cannot be made read-only, and the test then stops.
    ASSERT_TRUE(readOnly.holds()) << "no way to make the preferences' folder read-only here";
    // With the folder read-only the write fails: the file keeps true and exactly one log line
    // names the path.
    dock->trigger();
    EXPECT_EQ(Preferences(preferencesPath()).boolean("showDockIcon"), true);
    EXPECT_EQ(log.count("com.kesp.ruvo.popover", "storing the taskbar icon failed: " + preferencesPath()), 1)
        << readOnly.how();
    emit shown.menu()->aboutToShow();
    // The menu follows the stored value, not the click, so it is still checked.
    EXPECT_TRUE(dock->isChecked());

    // With the folder writable again, the same trigger stores false.
    readOnly.release();
    dock->trigger();
    EXPECT_EQ(Preferences(preferencesPath()).boolean("showDockIcon"), false);
    emit shown.menu()->aboutToShow();
    EXPECT_FALSE(dock->isChecked());
    // The count stays at one, so a write that succeeds logs nothing about storing.
    EXPECT_EQ(log.countContaining("com.kesp.ruvo.popover", "storing"), 1);
}

} // namespace
} // namespace ruvo::testing
