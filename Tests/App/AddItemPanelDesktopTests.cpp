// The add-item panel of the real program on a real X server with a window manager: the hot key
// (pressed with xdotool) opens it at its place with the keyboard and hides it again; another window
// taking the focus hides it; the folder chooser does not. Skipped when Xvfb, openbox, trayer or
// xdotool is missing.
#include "App/AddItemPanel.h"
#include "AppUI/AddItem/AddItemView.h"
#include "AppUI/Support/AnimationTimeline.h"
#include "AppUI/Views/PlainButton.h"
#include "AppUI/Views/ViewContext.h"

#include "AppUI/BareModel.h"
#include "ProgramDesktopTest.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace ruvo {
namespace {

using Rect = testing::XSession::Rect;

class AddItemPanelDesktopTest : public testing::ProgramDesktopTest {
protected:
    void TearDown() override {
        ProgramDesktopTest::TearDown();
        end(holder);
    }
    std::optional<Rect> panel() {
        auto shown = session->window(ruvo.processId(), "Ruvo");
        // The popover carries the same title; the panel is the form's width.
        if (shown && shown->width != AddItemView::formWidth) return std::nullopt;
        return shown;
    }
    ::testing::AssertionResult waitForPanel(bool shown) {
        if (testing::XSession::eventually([&] { return panel().has_value() == shown; }))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "the panel is " << (shown ? "not shown" : "still shown") << "; " << log();
    }
    bool pressHotKey() { return session->run("xdotool", {"key", "ctrl+alt+p"}); }

    // The active window belongs to the program.
    bool programIsActive() {
        xcb_window_t active = session->activeWindow();
        if (active == XCB_WINDOW_NONE) return false;
        auto pid = session->cardinals(active, "_NET_WM_PID", XCB_ATOM_CARDINAL);
        return !pid.empty() && qint64(pid.front()) == ruvo.processId();
    }

    // Where "Escolher…" sits inside the panel: the same view laid out here.
    QPoint chooseButtonOffset() {
        auto model = testing::bareModel(Preferences(folder / "form-preferences.json"), Language::portuguese);
        std::unique_ptr<AnimationTimeline> timeline(AnimationTimeline::manual(0));
        ViewContext context(*model, *timeline);
        AddItemForm form(folder.path());
        AddItemView view(context, form, {});
        view.show();
        QCoreApplication::processEvents();
        PlainButton* button = view.chooseButton();
        return button->mapTo(&view, button->rect().center());
    }

    QProcess holder; // another program that holds the hot key
};

TEST_F(AddItemPanelDesktopTest, TheHotKeyOpensThePanelAtItsPlaceWithTheKeyboardAndHidesItAgain) {
    ASSERT_NO_FATAL_FAILURE(launchUntilItAnswers());
    ASSERT_TRUE(pressHotKey());
    ASSERT_TRUE(waitForPanel(true));
    Rect shown = *panel();
    auto area = session->cardinals(session->root(), "_NET_WORKAREA", XCB_ATOM_CARDINAL);
    ASSERT_GE(area.size(), 4u);
    QPointF expected =
        AddItemPanelController::placement(QRectF(area[0], area[1], area[2], area[3]), AddItemView::formWidth);
    EXPECT_EQ(shown.x, int(std::lround(expected.x())));
    EXPECT_EQ(shown.y, int(std::lround(expected.y())));
    EXPECT_TRUE(testing::XSession::eventually([&] { return programIsActive(); })) << "the panel has no focus";
    // A transient panel over every window, on every desktop, in no taskbar or pager.
    const xcb_window_t window = session->activeWindow();
    EXPECT_TRUE(testing::XSession::eventually([&] {
        auto states = session->atomNames(window, "_NET_WM_STATE");
        std::set<std::string> names(states.begin(), states.end());
        return names.count("_NET_WM_STATE_ABOVE") && names.count("_NET_WM_STATE_SKIP_TASKBAR") &&
               names.count("_NET_WM_STATE_SKIP_PAGER");
    }));
    EXPECT_EQ(session->cardinals(window, "_NET_WM_DESKTOP", XCB_ATOM_CARDINAL), std::vector<uint32_t>{0xFFFFFFFF});

    ASSERT_TRUE(pressHotKey());
    EXPECT_TRUE(waitForPanel(false));
    ASSERT_TRUE(pressHotKey());
    EXPECT_TRUE(waitForPanel(true));
}

TEST_F(AddItemPanelDesktopTest, AnotherWindowTakingTheFocusHidesThePanel) {
    ASSERT_NO_FATAL_FAILURE(launchUntilItAnswers());
    ASSERT_TRUE(pressHotKey());
    ASSERT_TRUE(waitForPanel(true));
    ASSERT_TRUE(testing::XSession::eventually([&] { return programIsActive(); }));
    xcb_window_t other = session->openWindow({40, 500, 300, 200}, "other");
    ASSERT_NE(other, xcb_window_t(XCB_WINDOW_NONE));
    Rect where = session->geometryOf(other);
    ASSERT_TRUE(session->click(where.centerX(), where.centerY()));
    ASSERT_TRUE(testing::XSession::eventually([&] { return session->activeWindow() == other; }));
    EXPECT_TRUE(waitForPanel(false));
}

TEST_F(AddItemPanelDesktopTest, TheFolderChooserKeepsThePanel) {
    const QPoint offset = chooseButtonOffset();
    ASSERT_NO_FATAL_FAILURE(launchUntilItAnswers());
    ASSERT_TRUE(pressHotKey());
    ASSERT_TRUE(waitForPanel(true));
    ASSERT_TRUE(testing::XSession::eventually([&] { return programIsActive(); }));
    Rect shown = *panel();
    const xcb_window_t panelWindow = session->activeWindow();
    ASSERT_TRUE(session->click(shown.x + offset.x(), shown.y + offset.y()));
    // The chooser, a window of the program, has the keyboard now.
    ASSERT_TRUE(testing::XSession::eventually([&] {
        return programIsActive() && session->activeWindow() != panelWindow;
    })) << log();
    EXPECT_TRUE(panel().has_value());
    ASSERT_TRUE(session->run("xdotool", {"key", "Escape"}));
    ASSERT_TRUE(testing::XSession::eventually([&] { return session->activeWindow() == panelWindow; })) << log();
    EXPECT_TRUE(panel().has_value());
}

TEST_F(AddItemPanelDesktopTest, AKeyAnotherProgramHoldsLeavesALogLineAndTheProgramRuns) {
    holder.setProcessEnvironment(environment);
    holder.start(RUVO_HOT_KEY_PROBE, {QString::fromStdString(folder / "holder.json")});
    ASSERT_TRUE(holder.waitForStarted(10000));
    std::string said;
    ASSERT_TRUE(testing::XSession::eventually([&] {
        holder.waitForReadyRead(100);
        said += holder.readAll().toStdString();
        return said.find("status registered") != std::string::npos;
    })) << said;

    ASSERT_NO_FATAL_FAILURE(launch());
    EXPECT_TRUE(testing::XSession::eventually([&] {
        return testing::readFile(folder / "ruvo.log").find("is held by another program") != std::string::npos;
    })) << log();
    EXPECT_EQ(ruvo.state(), QProcess::Running);
    // The key stays the other program's.
    ASSERT_TRUE(pressHotKey());
    ASSERT_TRUE(testing::XSession::eventually([&] {
        holder.waitForReadyRead(100);
        said += holder.readAll().toStdString();
        return said.find("fired") != std::string::npos;
    }));
    EXPECT_FALSE(panel().has_value());
}

} // namespace
} // namespace ruvo
