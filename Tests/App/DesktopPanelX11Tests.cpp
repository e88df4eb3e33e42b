// The desktop panel's window on a real X server with a window manager (Xvfb and openbox, started here): its states
// in each mode and while raised, the mode applied at once, resizing from its edges, moving it from the middle, the
// frame saved once per drag and kept over a restart. The controller runs in a probe program with content of its own.
// Skipped when Xvfb, openbox, xdotool or xprop is missing.
#include "App/DesktopPanelGeometry.h"

#include "AppUI/QtApplication.h"
#include "Platform/Preferences.h"
#include "Support/Files.h"
#include "Support/LineProbe.h"
#include "Support/PrivateHome.h"
#include "Support/TemporaryFolder.h"
#include "Support/XSession.h"

#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

namespace ruvo::testing {

// Beside the type, where the assertions look for them.
static bool operator==(const XSession::Rect& a, const XSession::Rect& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}
[[maybe_unused]] static std::ostream& operator<<(std::ostream& out, const XSession::Rect& r) {
    return out << "(" << r.x << ", " << r.y << ", " << r.width << ", " << r.height << ")";
}

} // namespace ruvo::testing

namespace ruvo {
namespace {

using Lines = testing::LineProbe::Lines;
using Rect = testing::XSession::Rect;

long startingWith(const Lines& lines, const std::string& prefix) {
    return std::count_if(lines.begin(), lines.end(), [&](const std::string& line) { return line.starts_with(prefix); });
}

class DesktopPanelX11Test : public ::testing::Test {
protected:
    void SetUp() override {
        testing::application();
        if (QStandardPaths::findExecutable("xprop").isEmpty())
            GTEST_SKIP() << "xprop is not installed; the panel's window states are not tested";
        std::string reason;
        session = testing::XSession::start(reason, std::chrono::seconds(30), tray);
        if (!session) GTEST_SKIP() << "no desktop for the panel: " << reason;
        std::filesystem::create_directories(folder / "runtime");
        std::filesystem::permissions(folder / "runtime", std::filesystem::perms::owner_all);
    }

    std::unique_ptr<testing::LineProbe> probe(bool realView = false) {
        std::map<std::string, std::string> variables;
        QProcessEnvironment environment = session->environment();
        for (const QString& name : environment.keys())
            variables[name.toStdString()] = environment.value(name).toStdString();
        variables["QT_QPA_PLATFORM"] = "xcb";
        variables["XDG_RUNTIME_DIR"] = folder / "runtime";
        variables["HOME"] = folder.path();
        auto child = std::make_unique<testing::LineProbe>(testing::ChildProcess::Options{
            .arguments = realView ? std::vector<std::string>{RUVO_DESKTOP_PANEL_PROBE, folder / "preferences.json",
                                                             folder / "data.json", "view"}
                                  : std::vector<std::string>{RUVO_DESKTOP_PANEL_PROBE, folder / "preferences.json",
                                                             folder / "data.json"},
            .environment = std::move(variables),
            .onlyGivenEnvironment = true});
        EXPECT_TRUE(child->started());
        EXPECT_TRUE(child->sync()) << "the probe does not answer";
        return child;
    }

    // Shows the panel; its window, once the window manager has mapped it. The window has its place on the server
    // before that, and a press there would reach the root window.
    xcb_window_t show(testing::LineProbe& probe) {
        probe.send("show");
        EXPECT_TRUE(probe.waitFor([](const Lines& lines) { return startingWith(lines, "window ") > 0; }));
        for (const auto& line : probe.lines()) {
            if (!line.starts_with("window ")) continue;
            auto window = xcb_window_t(std::stoul(line.substr(7)));
            EXPECT_TRUE(testing::XSession::eventually([&] { return session->isManaged(window); }))
                << "the window manager does not map the panel";
            return window;
        }
        return XCB_WINDOW_NONE;
    }

    std::string xprop(xcb_window_t window, const char* property) {
        QProcess process;
        process.setProcessEnvironment(session->environment());
        process.start("xprop", {"-id", QString::number(window), property});
        process.waitForFinished(30000);
        return process.readAllStandardOutput().toStdString();
    }
    bool hasState(xcb_window_t window, const std::string& state) {
        return xprop(window, "_NET_WM_STATE").find(state) != std::string::npos;
    }
    ::testing::AssertionResult statesBecome(xcb_window_t window, std::vector<std::string> on,
                                            std::vector<std::string> off) {
        bool ok = testing::XSession::eventually(
            [&] {
                for (const auto& state : on)
                    if (!hasState(window, state)) return false;
                for (const auto& state : off)
                    if (hasState(window, state)) return false;
                return true;
            },
            std::chrono::seconds(10));
        if (ok) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "states now: " << xprop(window, "_NET_WM_STATE");
    }

    // Asks the window manager to show the desktop, or to end showing it.
    bool showDesktop(bool on) {
        xcb_connection_t* x = session->connection();
        xcb_atom_t showing = session->atom("_NET_SHOWING_DESKTOP");
        if (showing == XCB_ATOM_NONE) return false;
        xcb_window_t root = session->root();
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = root;
        message.type = showing;
        message.data.data32[0] = on ? 1 : 0;
        xcb_send_event(x, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                       reinterpret_cast<const char*>(&message));
        return xcb_flush(x) > 0;
    }

    // Asks the window manager to turn a state of a window on or off.
    bool setState(xcb_window_t window, const char* state, bool on) {
        xcb_connection_t* x = session->connection();
        xcb_window_t root = session->root();
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window;
        message.type = session->atom("_NET_WM_STATE");
        message.data.data32[0] = on ? 1 : 0;
        message.data.data32[1] = session->atom(state);
        message.data.data32[3] = 1;
        xcb_send_event(x, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                       reinterpret_cast<const char*>(&message));
        return xcb_flush(x) > 0;
    }

    Rect frameOf(xcb_window_t window) { return session->geometryOf(window); }
    ::testing::AssertionResult frameBecomes(xcb_window_t window, const Rect& expected) {
        if (testing::XSession::eventually([&] { return frameOf(window) == expected; }, std::chrono::seconds(10)))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the frame is " << frameOf(window) << ", not " << expected;
    }

    // Presses the first button at `from`, moves through `via` to `to` and lets go.
    bool drag(int fromX, int fromY, int toX, int toY) {
        int viaX = (fromX + toX) / 2, viaY = (fromY + toY) / 2;
        return session->run("xdotool", {"mousemove", QString::number(fromX), QString::number(fromY), "mousedown", "1",
                                        "mousemove", QString::number(viaX), QString::number(viaY), "mousemove",
                                        QString::number(toX), QString::number(toY), "mouseup", "1"});
    }

    Rect reported(testing::LineProbe& probe, const std::string& name) {
        const long before = startingWith(probe.lines(), name + " ");
        probe.send("where");
        EXPECT_TRUE(probe.waitFor([&](const Lines& lines) { return startingWith(lines, name + " ") > before; }));
        Rect rect;
        for (auto it = probe.lines().rbegin(); it != probe.lines().rend(); ++it) {
            if (!it->starts_with(name + " ")) continue;
            std::istringstream(it->substr(name.size() + 1)) >> rect.x >> rect.y >> rect.width >> rect.height;
            break;
        }
        return rect;
    }

    testing::XSession::Tray tray = testing::XSession::Tray::later;
    testing::TemporaryFolder folder{"ruvo-desktop-panel"};
    std::unique_ptr<testing::XSession> session;
};

// The first placement on the 1280 x 800 screen: 333 x 640 at x 927, centred.
const Rect firstFrame{927, 80, 333, 640};

TEST_F(DesktopPanelX11Test, EachModeAndARaiseShowInTheWindowStatesAndAModeChangeAppliesAtOnce) {
    auto panel = probe();
    xcb_window_t window = show(*panel);
    ASSERT_NE(window, xcb_window_t(XCB_WINDOW_NONE));
    EXPECT_TRUE(frameBecomes(window, firstFrame));

    // App mode, without "showDockIcon": an ordinary window, out of taskbars and pagers.
    EXPECT_TRUE(
        statesBecome(window, {"_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"}, {"_NET_WM_STATE_BELOW"}));

    // As the settings window writes it, while the panel is shown.
    panel->send("mode desktop");
    EXPECT_TRUE(
        statesBecome(window, {"_NET_WM_STATE_BELOW", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"}, {}));
    EXPECT_TRUE(testing::XSession::eventually([&] {
        return xprop(window, "_NET_WM_DESKTOP").find("= 4294967295") != std::string::npos;
    })) << xprop(window, "_NET_WM_DESKTOP");
    EXPECT_NE(xprop(window, "WM_HINTS").find("input or input focus: False"), std::string::npos)
        << xprop(window, "WM_HINTS");

    // Another application's window becomes active: the bare desktop is no longer looked at.
    xcb_window_t other = session->openWindow({40, 40, 300, 200}, "other", 1);
    ASSERT_NE(other, xcb_window_t(XCB_WINDOW_NONE));
    ASSERT_TRUE(session->click(100, 100));
    ASSERT_TRUE(testing::XSession::eventually([&] { return session->activeWindow() == other; }));
    EXPECT_TRUE(panel->waitFor([](const Lines& lines) { return !lines.empty() && lines.back() == "shade 0"; }) ||
                startingWith(panel->lines(), "shade ") == 0);

    // Raised: no longer below, until another window becomes active.
    panel->send("bring");
    EXPECT_TRUE(statesBecome(window, {"_NET_WM_STATE_SKIP_TASKBAR"}, {"_NET_WM_STATE_BELOW"}));
    xcb_window_t third = session->openWindow({60, 300, 200, 200}, "third", 1);
    ASSERT_NE(third, xcb_window_t(XCB_WINDOW_NONE));
    ASSERT_TRUE(session->click(150, 400));
    ASSERT_TRUE(testing::XSession::eventually([&] { return session->activeWindow() == third; }));
    EXPECT_TRUE(statesBecome(window, {"_NET_WM_STATE_BELOW"}, {}));

    // The desktop is shown: the bare desktop is looked at and the glass darkens; it lightens when that ends.
    ASSERT_TRUE(showDesktop(true));
    EXPECT_TRUE(panel->waitFor([](const Lines& lines) { return !lines.empty() && lines.back() == "shade 1"; }));
    ASSERT_TRUE(showDesktop(false));
    ASSERT_TRUE(session->click(150, 400));
    EXPECT_TRUE(panel->waitFor([](const Lines& lines) { return !lines.empty() && lines.back() == "shade 0"; }));

    // Back to app mode at once.
    panel->send("mode app");
    EXPECT_TRUE(statesBecome(window, {"_NET_WM_STATE_SKIP_TASKBAR"}, {"_NET_WM_STATE_BELOW"}));
    EXPECT_TRUE(testing::XSession::eventually([&] {
        return xprop(window, "_NET_WM_DESKTOP").find("= 4294967295") == std::string::npos;
    })) << xprop(window, "_NET_WM_DESKTOP");
    EXPECT_NE(xprop(window, "WM_HINTS").find("input or input focus: True"), std::string::npos)
        << xprop(window, "WM_HINTS");

    // In app mode the glass follows the focus: darker while the panel has it.
    ASSERT_TRUE(session->click(firstFrame.centerX(), firstFrame.bottom() - 60));
    EXPECT_TRUE(panel->waitFor([](const Lines& lines) { return !lines.empty() && lines.back() == "shade 1"; }));
    ASSERT_TRUE(session->click(100, 100));
    EXPECT_TRUE(panel->waitFor([](const Lines& lines) { return !lines.empty() && lines.back() == "shade 0"; }));
    EXPECT_TRUE(panel->running());
}

TEST_F(DesktopPanelX11Test, ARenameOnTheDesktopLeavesThePanelBelowTheOthersOnEveryDesktopAndOutOfTheTaskbar) {
    auto panel = probe(true);
    panel->send("mode desktop");
    xcb_window_t window = show(*panel);
    ASSERT_NE(window, xcb_window_t(XCB_WINDOW_NONE));
    const std::vector<std::string> kept{"_NET_WM_STATE_BELOW", "_NET_WM_STATE_SKIP_TASKBAR",
                                        "_NET_WM_STATE_SKIP_PAGER"};
    ASSERT_TRUE(statesBecome(window, kept, {}));
    // The server's row is listed.
    ASSERT_TRUE(testing::XSession::eventually([&] { return reported(*panel, "row").width > 0; }));
    xcb_window_t other = session->openWindow({900, 60, 300, 300}, "other", 1);
    ASSERT_NE(other, xcb_window_t(XCB_WINDOW_NONE));

    auto takesKeys = [&](bool on) {
        return testing::XSession::eventually([&] {
            return xprop(window, "WM_HINTS").find(on ? "input or input focus: True" : "input or input focus: False") !=
                   std::string::npos;
        });
    };
    // What the panel asked of the window manager has reached it and been handled: the probe answers after a round
    // trip to the server, and the window manager handles what comes to it in order.
    bool otherAbove = false;
    auto handled = [&] {
        if (!panel->sync()) return false;
        otherAbove = !otherAbove;
        return setState(other, "_NET_WM_STATE_ABOVE", otherAbove) &&
               testing::XSession::eventually([&] { return hasState(other, "_NET_WM_STATE_ABOVE") == otherAbove; });
    };
    for (const char* end : {"rename end Servidor web", "rename cancel"}) {
        SCOPED_TRACE(end);
        // While the name is edited the panel takes the keyboard.
        const long started = testing::count(panel->lines(), "renaming 1");
        panel->send("rename start");
        ASSERT_TRUE(panel->waitFor([&](const Lines& lines) { return testing::count(lines, "renaming 1") > started; }));
        ASSERT_TRUE(takesKeys(true)) << xprop(window, "WM_HINTS");
        panel->send(end);
        ASSERT_TRUE(takesKeys(false)) << xprop(window, "WM_HINTS");
        ASSERT_TRUE(handled());
        EXPECT_TRUE(statesBecome(window, kept, {}));
        EXPECT_NE(xprop(window, "_NET_WM_DESKTOP").find("= 4294967295"), std::string::npos)
            << xprop(window, "_NET_WM_DESKTOP");
    }
    EXPECT_TRUE(panel->running());
}

TEST_F(DesktopPanelX11Test, DraggingAnEdgeResizesWithinTheLimitsKeepsTheOppositeEdgeAndSavesOncePerDrag) {
    auto panel = probe();
    xcb_window_t window = show(*panel);
    ASSERT_TRUE(frameBecomes(window, firstFrame));
    const int right = firstFrame.right(), middleY = firstFrame.centerY();

    // The left edge 50 to the right: 50 narrower, the right edge stays.
    ASSERT_TRUE(drag(firstFrame.x + 2, middleY, firstFrame.x + 52, middleY));
    EXPECT_TRUE(frameBecomes(window, {firstFrame.x + 50, firstFrame.y, firstFrame.width - 50, firstFrame.height}));
    ASSERT_TRUE(panel->waitFor([](const Lines& lines) { return startingWith(lines, "saved ") == 1; }));
    EXPECT_EQ(panel->lines().back(), "saved {{977, 80}, {283, 640}}");

    // Further: it stops at the minimum width, the right edge still in place.
    ASSERT_TRUE(drag(firstFrame.x + 52, middleY, firstFrame.x + 252, middleY));
    EXPECT_TRUE(frameBecomes(window, {right - 260, firstFrame.y, 260, firstFrame.height}));
    ASSERT_TRUE(panel->waitFor([](const Lines& lines) { return startingWith(lines, "saved ") == 2; }));

    // The top edge up: taller, the bottom edge stays.
    ASSERT_TRUE(drag(right - 130, firstFrame.y + 2, right - 130, firstFrame.y - 48));
    EXPECT_TRUE(frameBecomes(window, {right - 260, firstFrame.y - 50, 260, firstFrame.height + 50}));
    // The frame is on the server before the release that saves it reaches the panel.
    ASSERT_TRUE(panel->waitFor([](const Lines& lines) { return startingWith(lines, "saved ") == 3; }));

    // The left edge far to the left: the maximum width (0.52 of 1280), the right edge stays.
    ASSERT_TRUE(panel->sync());
    const long saves = startingWith(panel->lines(), "saved ");
    ASSERT_TRUE(drag(right - 258, 400, 0, 400));
    EXPECT_TRUE(frameBecomes(window, {right - 666, firstFrame.y - 50, 666, firstFrame.height + 50}));
    ASSERT_TRUE(panel->waitFor([&](const Lines& lines) { return startingWith(lines, "saved ") == saves + 1; }));
    ASSERT_TRUE(panel->sync());
    EXPECT_EQ(startingWith(panel->lines(), "saved "), saves + 1) << "one save per drag";
}

TEST_F(DesktopPanelX11Test, DraggingTheMiddleMovesASmallMoveClicksAndARowHoldsTheWindowStill) {
    auto panel = probe();
    xcb_window_t window = show(*panel);
    ASSERT_TRUE(frameBecomes(window, firstFrame));
    Rect button = reported(*panel, "button");
    ASSERT_GT(button.width, 0);

    // A press on the button that moves 4 points: a click, and the window stays.
    ASSERT_TRUE(drag(button.centerX(), button.centerY(), button.centerX() + 4, button.centerY()));
    EXPECT_TRUE(panel->waitForLine("clicked"));
    ASSERT_TRUE(panel->sync());
    EXPECT_EQ(frameOf(window), firstFrame);
    EXPECT_EQ(startingWith(panel->lines(), "saved "), 0);

    // More than 4 from the button: the window moves with the pointer, nothing clicks, one save.
    ASSERT_TRUE(drag(button.centerX(), button.centerY(), button.centerX() - 60, button.centerY() + 30));
    Rect moved{firstFrame.x - 60, firstFrame.y + 30, firstFrame.width, firstFrame.height};
    EXPECT_TRUE(frameBecomes(window, moved));
    ASSERT_TRUE(panel->waitFor([](const Lines& lines) { return startingWith(lines, "saved ") == 1; }));
    ASSERT_TRUE(panel->sync());
    EXPECT_EQ(testing::count(panel->lines(), "clicked"), 1);
    EXPECT_EQ(startingWith(panel->lines(), "saved "), 1);
    EXPECT_EQ(panel->lines().back().rfind("saved", 0), std::string::npos);
    EXPECT_NE(std::find(panel->lines().begin(), panel->lines().end(), "saved {{867, 110}, {333, 640}}"),
              panel->lines().end());

    // From an empty spot below the content as well.
    const int emptyX = moved.centerX(), emptyY = moved.bottom() - 60;
    ASSERT_TRUE(drag(emptyX, emptyY, emptyX - 100, emptyY));
    moved.x -= 100;
    EXPECT_TRUE(frameBecomes(window, moved));

    // The pointer over a process row: no move starts.
    Rect row = reported(*panel, "row");
    ASSERT_GT(row.width, 0);
    const long entered = testing::count(panel->lines(), "focus item");
    ASSERT_TRUE(session->run("xdotool", {"mousemove", QString::number(row.centerX()), QString::number(row.centerY())}));
    ASSERT_TRUE(panel->waitFor([&](const Lines& lines) { return testing::count(lines, "focus item") > entered; }))
        << ::testing::PrintToString(panel->lines());
    ASSERT_TRUE(drag(row.centerX(), row.centerY(), row.centerX() - 100, row.centerY() + 50));
    ASSERT_TRUE(panel->sync());
    EXPECT_EQ(frameOf(window), moved) << ::testing::PrintToString(panel->lines());
}

TEST_F(DesktopPanelX11Test, OverThePanelsOwnViewARowHoldsTheWindowStillItsSwitchClicksAndTheHeaderMoves) {
    auto panel = probe(true);
    xcb_window_t window = show(*panel);
    ASSERT_TRUE(frameBecomes(window, firstFrame));
    Rect row, button;
    ASSERT_TRUE(testing::XSession::eventually([&] { return (row = reported(*panel, "row")).width > 0; }))
        << "the server's row is not shown";
    button = reported(*panel, "button");
    ASSERT_GT(button.width, 0);

    // From the row's middle, 6 points: past the window's move distance (4) and short of the row's own drag of
    // the item (10, Manhattan), so that only the rule that the row holds the window still is seen.
    const int rowX = row.x + row.width / 3;
    ASSERT_TRUE(session->run("xdotool", {"mousemove", QString::number(rowX), QString::number(row.centerY())}));
    ASSERT_TRUE(drag(rowX, row.centerY(), rowX - 6, row.centerY()));
    ASSERT_TRUE(panel->sync());
    EXPECT_EQ(frameOf(window), firstFrame);
    EXPECT_EQ(startingWith(panel->lines(), "saved "), 0);
    // Where the switch is now: the release on the row may have opened its details.
    button = reported(*panel, "button");
    ASSERT_GT(button.width, 0);

    // The switch, with a press that moves 3 points: the server is asked to stop. The pointer is on it first, so
    // that the press comes once everything before it has been handled.
    const long entered = testing::count(panel->lines(), "switch enter");
    ASSERT_TRUE(
        session->run("xdotool", {"mousemove", QString::number(button.centerX()), QString::number(button.centerY())}));
    ASSERT_TRUE(panel->waitFor([&](const Lines& lines) { return testing::count(lines, "switch enter") > entered; }))
        << ::testing::PrintToString(panel->lines());
    ASSERT_TRUE(drag(button.centerX(), button.centerY(), button.centerX() + 3, button.centerY()));
    EXPECT_TRUE(panel->waitFor([](const Lines& lines) { return startingWith(lines, "stopped ") == 1; }))
        << ::testing::PrintToString(panel->lines());
    EXPECT_EQ(testing::count(panel->lines(), "switch press"), 1);
    EXPECT_EQ(testing::count(panel->lines(), "switch release"), 1);
    EXPECT_EQ(frameOf(window), firstFrame);

    // The header is no row: it moves the window.
    Rect header = reported(*panel, "header");
    ASSERT_GT(header.width, 0);
    ASSERT_TRUE(drag(header.centerX(), header.centerY(), header.centerX() - 80, header.centerY() + 40));
    EXPECT_TRUE(frameBecomes(window, {firstFrame.x - 80, firstFrame.y + 40, firstFrame.width, firstFrame.height}));
    EXPECT_TRUE(panel->waitFor([](const Lines& lines) { return startingWith(lines, "saved ") == 1; }));
}

TEST_F(DesktopPanelX11Test, TheFrameAndTheNarrowWidthSurviveARestart) {
    Rect wide;
    {
        auto panel = probe();
        xcb_window_t window = show(*panel);
        ASSERT_TRUE(frameBecomes(window, firstFrame));
        panel->send("toggle");
        // Wide, keeping the right edge.
        wide = {firstFrame.right() - 666, firstFrame.y, 666, firstFrame.height};
        EXPECT_TRUE(frameBecomes(window, wide));
        ASSERT_TRUE(panel->waitFor([](const Lines& lines) { return startingWith(lines, "saved ") == 1; }));
        panel->send("quit");
        ASSERT_TRUE(testing::XSession::eventually([&] { return !panel->running(); }));
    }
    auto panel = probe();
    xcb_window_t window = show(*panel);
    EXPECT_TRUE(frameBecomes(window, wide));
    panel->send("toggle");
    EXPECT_TRUE(frameBecomes(window, firstFrame)) << "narrow again at the width it had";
}

// The program itself, with a tray, so that the popover stays a popover and only the panel is a window of its own.
class DesktopPanelProgramTest : public DesktopPanelX11Test {
protected:
    DesktopPanelProgramTest() { tray = testing::XSession::Tray::atStart; }
    void TearDown() override { stop(); }

    QProcessEnvironment programEnvironment() {
        QProcessEnvironment environment = session->environment();
        testing::usePrivateHome(environment, folder);
        return environment;
    }
    void start() {
        ruvo.setProcessEnvironment(programEnvironment());
        ruvo.setProcessChannelMode(QProcess::MergedChannels);
        ruvo.setStandardOutputFile(QString::fromStdString(folder / "ruvo.log"), QIODevice::Append);
        ruvo.start(RUVO_PROGRAM, {});
        ASSERT_TRUE(ruvo.waitForStarted(10000));
        ASSERT_TRUE(testing::XSession::eventually([&] { return session->trayIcon(ruvo.processId()).has_value(); }))
            << "the icon did not embed";
    }
    void stop() {
        if (ruvo.state() == QProcess::NotRunning) return;
        ruvo.terminate();
        if (!ruvo.waitForFinished(10000)) ruvo.kill();
        ruvo.waitForFinished(5000);
    }
    std::optional<Rect> panelWindow() { return session->window(ruvo.processId(), "Ruvo"); }
    int secondStart() {
        QProcess second;
        second.setProcessEnvironment(programEnvironment());
        second.start(RUVO_PROGRAM, {});
        if (!second.waitForFinished(60000)) return -1;
        return second.exitStatus() == QProcess::NormalExit ? second.exitCode() : -1;
    }
    Preferences preferences() { return Preferences(folder / "config/Ruvo/preferences.json"); }

    QProcess ruvo;
};

TEST_F(DesktopPanelProgramTest, ASecondStartWithoutLinksShowsThePanelAndItsFrameSurvivesARestart) {
    start();
    EXPECT_FALSE(panelWindow()) << "the panel is off until asked for";

    EXPECT_EQ(secondStart(), 0);
    std::optional<Rect> shown;
    ASSERT_TRUE(testing::XSession::eventually([&] { return (shown = panelWindow()).has_value(); }))
        << "no panel; log:\n"
        << testing::readFile(folder / "ruvo.log");
    EXPECT_TRUE(preferences().boolean("showDesktopPanel").value_or(false));
    EXPECT_EQ(shown->x, firstFrame.x);
    EXPECT_EQ(shown->width, firstFrame.width);

    // The left edge 40 to the right; the frame is stored.
    ASSERT_TRUE(drag(shown->x + 2, shown->centerY(), shown->x + 42, shown->centerY()));
    Rect resized{shown->x + 40, shown->y, shown->width - 40, shown->height};
    ASSERT_TRUE(testing::XSession::eventually([&] { return panelWindow() && *panelWindow() == resized; }));
    ASSERT_TRUE(testing::XSession::eventually([&] {
        auto text = preferences().string("desktopPanelFrame");
        auto frame = text ? DesktopPanelGeometry::frameFromText(QString::fromStdString(*text)) : std::nullopt;
        return frame &&
               DesktopPanelGeometry::applied(*frame) == QRect(resized.x, resized.y, resized.width, resized.height);
    })) << preferences().string("desktopPanelFrame").value_or("none");

    stop();
    start();
    ASSERT_TRUE(testing::XSession::eventually([&] { return panelWindow() && *panelWindow() == resized; }))
        << "the panel after a restart: " << panelWindow().value_or(Rect{});
}

} // namespace
} // namespace ruvo
