// The real program on a real X server with a window manager and a system tray: the icon embeds, a
// click opens the popover beside it, focus elsewhere closes it, a second start (also through
// xdg-open) opens it in the first, a first start by a link opens it beside the icon too, and a tray
// that comes up after the program gets its icon.
// Skipped when Xvfb, openbox, trayer or xdotool is missing.
#include "AppModel/ModelTestSupport.h"
#include "AppUI/QtApplication.h"
#include "Support/PrivateHome.h"
#include "Support/XSession.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace ruvo {
namespace {

using namespace std::chrono_literals;
using Rect = testing::XSession::Rect;

class DesktopSessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        testing::application();
        std::string reason;
        session = testing::XSession::start(reason, std::chrono::seconds(30), tray);
        if (!session) GTEST_SKIP() << "no desktop for the application: " << reason;
        environment = session->environment();
        testing::usePrivateHome(environment, folder);
    }
    void TearDown() override {
        if (ruvo.state() != QProcess::NotRunning) {
            ruvo.terminate();
            if (!ruvo.waitForFinished(10000)) ruvo.kill();
            ruvo.waitForFinished(5000);
        }
    }

    // Starts the application, its output going to the log file.
    void start(const QStringList& arguments = {}) {
        ruvo.setProcessEnvironment(environment);
        ruvo.setProcessChannelMode(QProcess::MergedChannels);
        ruvo.setStandardOutputFile(QString::fromStdString(folder / "ruvo.log"));
        ruvo.start(RUVO_PROGRAM, arguments);
        EXPECT_TRUE(ruvo.waitForStarted(10000));
    }

    // Starts the application and waits until its icon sits in the tray.
    Rect launch() {
        start();
        return embeddedIcon();
    }

    // Waits until the icon sits in the tray.
    Rect embeddedIcon() {
        std::optional<Rect> icon;
        EXPECT_TRUE(testing::XSession::eventually([&] {
            return (icon = session->trayIcon(ruvo.processId())).has_value();
        })) << "the icon did not embed; log: "
            << testing::readFile(folder / "ruvo.log");
        return icon.value_or(Rect{});
    }

    bool clickOn(xcb_window_t window) {
        Rect where = session->geometryOf(window);
        return session->click(where.centerX(), where.centerY());
    }

    std::optional<Rect> popover() { return session->window(ruvo.processId(), "Ruvo"); }
    ::testing::AssertionResult waitForPopover(bool shown) {
        if (testing::XSession::eventually([&] { return popover().has_value() == shown; }))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the popover is " << (shown ? "not shown" : "still shown") << "; log:\n"
                                             << testing::readFile(folder / "ruvo.log");
    }

    // A second start of the program with these arguments; its exit status.
    int secondStart(const QString& program, const QStringList& arguments) {
        QProcess second;
        second.setProcessEnvironment(environment);
        second.start(program, arguments);
        if (!second.waitForFinished(60000)) return -1;
        return second.exitStatus() == QProcess::NormalExit ? second.exitCode() : -1;
    }

    bool logHas(const std::string& text) {
        return testing::readFile(folder / "ruvo.log").find(text) != std::string::npos;
    }

    testing::XSession::Tray tray = testing::XSession::Tray::atStart;
    testing::TemporaryFolder folder{"ruvo-desktop"};
    std::unique_ptr<testing::XSession> session;
    QProcessEnvironment environment;
    QProcess ruvo;
};

TEST_F(DesktopSessionTest, IconEmbedsAndAClickOpensThePopoverBesideItUntilFocusGoesElsewhere) {
    Rect icon = launch();
    ASSERT_GT(icon.width, 0);
    ASSERT_FALSE(popover());

    ASSERT_TRUE(session->click(icon.centerX(), icon.centerY()));
    ASSERT_TRUE(waitForPopover(true));
    Rect shown = *popover();
    // The tray is at the bottom of the screen: the popover opens just above the icon, over it
    // horizontally and inside the screen.
    EXPECT_EQ(shown.bottom() + 4, icon.y);
    EXPECT_LT(shown.x, icon.right());
    EXPECT_GT(shown.right(), icon.x);
    EXPECT_GE(shown.x, 0);
    EXPECT_LE(shown.right(), testing::XSession::screenWidth);
    EXPECT_GE(shown.y, 0);

    // Another application's window takes the focus: the popover closes.
    xcb_window_t other = session->openWindow({40, 40, 300, 200}, "other");
    ASSERT_NE(other, xcb_window_t(XCB_WINDOW_NONE));
    ASSERT_TRUE(clickOn(other));
    ASSERT_TRUE(testing::XSession::eventually([&] { return session->activeWindow() == other; }));
    EXPECT_TRUE(waitForPopover(false));

    // The icon toggles it.
    ASSERT_TRUE(session->click(icon.centerX(), icon.centerY()));
    ASSERT_TRUE(waitForPopover(true));
    ASSERT_TRUE(session->click(icon.centerX(), icon.centerY()));
    EXPECT_TRUE(waitForPopover(false));
    EXPECT_EQ(ruvo.state(), QProcess::Running);
}

TEST_F(DesktopSessionTest, ASecondStartWithALinkOpensThePopoverOfTheFirstAndEndsWithSuccess) {
    launch();
    EXPECT_EQ(secondStart(RUVO_PROGRAM, {"ruvo://open"}), 0);
    ASSERT_TRUE(waitForPopover(true));

    // Through the desktop's handler, as the widget's links arrive.
    xcb_window_t other = session->openWindow({40, 40, 300, 200}, "other");
    ASSERT_NE(other, xcb_window_t(XCB_WINDOW_NONE));
    ASSERT_TRUE(clickOn(other));
    ASSERT_TRUE(testing::XSession::eventually([&] { return session->activeWindow() == other; }));
    ASSERT_TRUE(waitForPopover(false));
    ASSERT_EQ(secondStart(QString(RUVO_SOURCE_DIR) + "/scripts/register-url-handler.sh", {RUVO_PROGRAM}), 0);
    EXPECT_EQ(secondStart("xdg-open", {"ruvo://open"}), 0);
    EXPECT_TRUE(waitForPopover(true));

    // A link that does not parse is refused and acted on in no part.
    EXPECT_EQ(secondStart(RUVO_PROGRAM, {"ruvo://open/\x7f"}), 1);
    EXPECT_TRUE(testing::XSession::eventually([&] {
        return testing::readFile(folder / "ruvo.log").find("com.kesp.ruvo.popover: refused link") != std::string::npos;
    })) << testing::readFile(folder / "ruvo.log");
    EXPECT_EQ(ruvo.state(), QProcess::Running);
}

TEST_F(DesktopSessionTest, AColdStartByALinkOpensThePopoverBesideTheIcon) {
    // No instance runs: the link starts the program, which asks for the popover before the tray has
    // taken its icon.
    start({"ruvo://open"});
    ASSERT_TRUE(waitForPopover(true));
    std::optional<Rect> shown;
    Rect icon;
    // Above the icon, over it horizontally (the tray may still be laying its icons out).
    EXPECT_TRUE(testing::XSession::eventually([&] {
        shown = popover();
        icon = embeddedIcon();
        return shown && shown->bottom() + 4 == icon.y && shown->x < icon.right() && shown->right() > icon.x;
    })) << "the popover at "
        << (shown ? shown->x : -1) << "," << (shown ? shown->y : -1) << " for the icon at " << icon.x << "," << icon.y
        << "; log:\n"
        << testing::readFile(folder / "ruvo.log");
    EXPECT_EQ(ruvo.state(), QProcess::Running);
}

bool has(const std::vector<std::string>& states, const std::string& state) {
    return std::find(states.begin(), states.end(), state) != states.end();
}

TEST_F(DesktopSessionTest, TheRightClickMenuCarriesTheQuickActionsOnlyWhileTheTaskbarIconIsOn) {
    int heights[2] = {};
    for (bool taskbar : {false, true}) {
        SCOPED_TRACE(taskbar ? "taskbar icon on" : "taskbar icon off");
        if (ruvo.state() != QProcess::NotRunning) {
            ruvo.terminate();
            ASSERT_TRUE(ruvo.waitForFinished(10000));
        }
        testing::writeFile(folder / "config/Ruvo/preferences.json",
                           taskbar ? R"({"showDockIcon": true, "AppleLanguages": ["pt-BR"]})"
                                   : R"({"showDockIcon": false, "AppleLanguages": ["pt-BR"]})");
        Rect icon = launch();
        ASSERT_GT(icon.width, 0);
        // Up once it has answered a link ("debug" links are ignored): start-up is over.
        ASSERT_EQ(secondStart(RUVO_PROGRAM, {"ruvo://debug"}), 0);

        // The tray may still be laying its icons out on a loaded machine: the icon is found again before
        // each right click, and a click that landed while it moved is made again.
        std::optional<Rect> menu;
        for (int attempt = 0; attempt < 3 && !menu; ++attempt) {
            icon = embeddedIcon();
            ASSERT_TRUE(session->rightClick(icon.centerX(), icon.centerY()));
            testing::XSession::eventually([&] { return (menu = session->popup(ruvo.processId())).has_value(); },
                                          std::chrono::seconds(10));
        }
        ASSERT_TRUE(menu) << "no menu; log: " << testing::readFile(folder / "ruvo.log");
        heights[taskbar] = menu->height;
        EXPECT_FALSE(popover()) << "a right click opens no popover";

        // Both menus end in "Ajustes…", a separator and "Sair do Ruvo": the menu without quick actions
        // is that end alone, so its first quarter lies in "Ajustes…" of both.
        int ending = heights[0];
        ASSERT_TRUE(session->click(menu->centerX(), menu->y + (menu->height - ending) + ending / 4));
        ASSERT_TRUE(testing::XSession::eventually([&] { return !session->popup(ruvo.processId()); }));
        // Centred on the screen once the window manager has placed it, in or out of the taskbar.
        auto placed = [&] {
            auto settings = session->window(ruvo.processId(), "Ajustes do Ruvo");
            return settings && std::abs(settings->centerX() - testing::XSession::screenWidth / 2) <= 2;
        };
        ASSERT_TRUE(testing::XSession::eventually(placed)) << testing::readFile(folder / "ruvo.log");
        auto skips = [&] {
            auto states = session->states(ruvo.processId(), "Ajustes do Ruvo");
            return has(states, "_NET_WM_STATE_SKIP_TASKBAR") && has(states, "_NET_WM_STATE_SKIP_PAGER");
        };
        auto listed = [&] {
            auto states = session->states(ruvo.processId(), "Ajustes do Ruvo");
            return !has(states, "_NET_WM_STATE_SKIP_TASKBAR") && !has(states, "_NET_WM_STATE_SKIP_PAGER");
        };
        if (taskbar)
            EXPECT_TRUE(testing::XSession::eventually(listed));
        else
            EXPECT_TRUE(testing::XSession::eventually(skips));
    }
    // Running count, three bulk entries, adding an item and the settings with their separators, above
    // the settings and quit alone.
    EXPECT_GT(heights[1], 2 * heights[0]);
    EXPECT_EQ(ruvo.state(), QProcess::Running);
}

TEST_F(DesktopSessionTest, CtrlCommaInThePopoverOpensTheSettingsWindow) {
    testing::writeFile(folder / "config/Ruvo/preferences.json", R"({"AppleLanguages": ["pt-BR"]})");
    Rect icon = launch();
    ASSERT_EQ(secondStart(RUVO_PROGRAM, {"ruvo://debug"}), 0);
    ASSERT_TRUE(session->click(icon.centerX(), icon.centerY()));
    ASSERT_TRUE(waitForPopover(true));
    ASSERT_TRUE(session->key({"ctrl+comma"}));
    ASSERT_TRUE(testing::XSession::eventually([&] {
        return session->window(ruvo.processId(), "Ajustes do Ruvo").has_value();
    })) << testing::readFile(folder / "ruvo.log");
    EXPECT_TRUE(waitForPopover(false));
}

// The desktop's panel comes up after the program, as it often does after autostart programs.
class LateTrayDesktopTest : public DesktopSessionTest {
protected:
    LateTrayDesktopTest() { tray = testing::XSession::Tray::later; }
};

TEST_F(LateTrayDesktopTest, ATrayThatComesUpAfterTheStartGetsTheIconWhileTheWindowStaysOpen) {
    start();
    // No tray: the popover opens as an ordinary window.
    ASSERT_TRUE(waitForPopover(true));
    EXPECT_TRUE(logHas("com.kesp.ruvo.popover: no system tray; the popover opens as a window"));
    EXPECT_FALSE(session->trayIcon(ruvo.processId()));

    std::string reason;
    ASSERT_TRUE(session->startTray(reason)) << reason;
    Rect icon = embeddedIcon();
    ASSERT_GT(icon.width, 0);
    EXPECT_TRUE(logHas("com.kesp.ruvo.popover: a system tray appeared after "));
    EXPECT_TRUE(popover()) << "the window opened for want of a tray stays open";

    // The icon closes the window; opened again from the icon, it is the popover beside it.
    ASSERT_TRUE(session->click(icon.centerX(), icon.centerY()));
    ASSERT_TRUE(waitForPopover(false));
    ASSERT_TRUE(session->click(icon.centerX(), icon.centerY()));
    ASSERT_TRUE(waitForPopover(true));
    ASSERT_TRUE(testing::XSession::eventually([&] {
        auto shown = popover();
        return shown && shown->bottom() + 4 == icon.y;
    })) << "the popover does not sit above the icon";
    EXPECT_EQ(ruvo.state(), QProcess::Running);
}

} // namespace
} // namespace ruvo
