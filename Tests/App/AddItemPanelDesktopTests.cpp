// The add-item panel of the real program on a real X server with a window manager: the hot key
// (pressed with xdotool) opens it at its place with the keyboard and hides it again; another window
// taking the focus hides it; the folder chooser does not. Skipped when Xvfb, openbox, trayer or
// xdotool is missing.
#include "App/AddItemPanel.h"
#include "AppUI/AddItem/AddItemView.h"
#include "AppUI/Support/AnimationTimeline.h"
#include "AppUI/Views/PlainButton.h"
#include "AppUI/Views/ViewContext.h"

#include "AppModel/ModelTestSupport.h"
#include "AppUI/QtApplication.h"
#include "Support/XSession.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <set>

namespace ruvo {
namespace {

using Rect = testing::XSession::Rect;

class AddItemPanelDesktopTest : public testing::ModelTest {
protected:
    void SetUp() override {
        testing::application();
        std::string reason;
        session = testing::XSession::start(reason);
        if (!session) GTEST_SKIP() << "no desktop for the application: " << reason;
        environment = session->environment();
        for (auto [name, relative] : {std::pair{"HOME", "home"},
                                      {"XDG_DATA_HOME", "home/data"},
                                      {"XDG_CONFIG_HOME", "home/config"},
                                      {"XDG_STATE_HOME", "home/state"},
                                      {"XDG_CACHE_HOME", "home/cache"}})
            environment.insert(name, QString::fromStdString(folder.makeFolder(relative)));
        std::string runtime = folder.makeFolder("runtime");
        std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
        environment.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime));
    }
    void launch() {
        ruvo.setProcessEnvironment(environment);
        ruvo.setProcessChannelMode(QProcess::MergedChannels);
        ruvo.setStandardOutputFile(QString::fromStdString(folder / "ruvo.log"));
        ruvo.start(RUVO_PROGRAM, {});
        ASSERT_TRUE(ruvo.waitForStarted(10000));
        ASSERT_TRUE(testing::XSession::eventually([&] { return session->trayIcon(ruvo.processId()).has_value(); }))
            << log();
    }
    // Up once it has answered a link: the event loop runs, so start-up, the hot key's registration
    // included, is over. "debug" links are ignored.
    void launchHoldingTheHotKey() {
        ASSERT_NO_FATAL_FAILURE(launch());
        QProcess second;
        second.setProcessEnvironment(environment);
        second.start(RUVO_PROGRAM, {"ruvo://debug"});
        ASSERT_TRUE(second.waitForFinished(60000));
        ASSERT_EQ(second.exitCode(), 0) << log();
    }
    void TearDown() override {
        for (QProcess* process : {&ruvo, &holder}) {
            if (process->state() == QProcess::NotRunning) continue;
            process->terminate();
            if (!process->waitForFinished(10000)) process->kill();
            process->waitForFinished(5000);
        }
    }
    std::string log() { return "log:\n" + testing::readFile(folder / "ruvo.log"); }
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

    std::vector<uint32_t> cardinals(xcb_window_t window, const char* name, xcb_atom_t type) {
        xcb_connection_t* connection = session->connection();
        auto atomCookie = xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name);
        std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
            xcb_intern_atom_reply(connection, atomCookie, nullptr), &std::free);
        if (!atom) return {};
        auto cookie = xcb_get_property(connection, 0, window, atom->atom, type, 0, 64);
        std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
            xcb_get_property_reply(connection, cookie, nullptr), &std::free);
        if (!reply || reply->format != 32) return {};
        auto* values = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
        return std::vector<uint32_t>(values, values + xcb_get_property_value_length(reply.get()) / 4);
    }
    std::string atomName(uint32_t atom) {
        xcb_connection_t* connection = session->connection();
        std::unique_ptr<xcb_get_atom_name_reply_t, decltype(&std::free)> reply(
            xcb_get_atom_name_reply(connection, xcb_get_atom_name(connection, atom), nullptr), &std::free);
        if (!reply) return {};
        return std::string(xcb_get_atom_name_name(reply.get()), size_t(xcb_get_atom_name_name_length(reply.get())));
    }
    xcb_window_t root() { return xcb_setup_roots_iterator(xcb_get_setup(session->connection())).data->root; }
    // The active window belongs to the program.
    bool programIsActive() {
        xcb_window_t active = session->activeWindow();
        if (active == XCB_WINDOW_NONE) return false;
        auto pid = cardinals(active, "_NET_WM_PID", XCB_ATOM_CARDINAL);
        return !pid.empty() && qint64(pid.front()) == ruvo.processId();
    }

    // Where "Escolher…" sits inside the panel: the same view laid out here.
    QPoint chooseButtonOffset() {
        makeModel();
        std::unique_ptr<AnimationTimeline> timeline(AnimationTimeline::manual(0));
        ViewContext context(*model, *timeline);
        AddItemForm form(folder.path());
        AddItemView view(context, form, {});
        view.show();
        QCoreApplication::processEvents();
        PlainButton* button = view.chooseButton();
        return button->mapTo(&view, button->rect().center());
    }

    std::unique_ptr<testing::XSession> session;
    QProcessEnvironment environment;
    QProcess ruvo;
    QProcess holder; // another program that holds the hot key
};

TEST_F(AddItemPanelDesktopTest, TheHotKeyOpensThePanelAtItsPlaceWithTheKeyboardAndHidesItAgain) {
    ASSERT_NO_FATAL_FAILURE(launchHoldingTheHotKey());
    ASSERT_TRUE(pressHotKey());
    ASSERT_TRUE(waitForPanel(true));
    Rect shown = *panel();
    auto area = cardinals(root(), "_NET_WORKAREA", XCB_ATOM_CARDINAL);
    ASSERT_GE(area.size(), 4u);
    QPointF expected =
        AddItemPanelController::placement(QRectF(area[0], area[1], area[2], area[3]), AddItemView::formWidth);
    EXPECT_EQ(shown.x, int(std::lround(expected.x())));
    EXPECT_EQ(shown.y, int(std::lround(expected.y())));
    EXPECT_TRUE(testing::XSession::eventually([&] { return programIsActive(); })) << "the panel has no focus";
    // A transient panel over every window, on every desktop, in no taskbar or pager.
    const xcb_window_t window = session->activeWindow();
    EXPECT_TRUE(testing::XSession::eventually([&] {
        auto states = cardinals(window, "_NET_WM_STATE", XCB_ATOM_ATOM);
        std::set<std::string> names;
        for (uint32_t state : states) names.insert(atomName(state));
        return names.count("_NET_WM_STATE_ABOVE") && names.count("_NET_WM_STATE_SKIP_TASKBAR") &&
               names.count("_NET_WM_STATE_SKIP_PAGER");
    }));
    EXPECT_EQ(cardinals(window, "_NET_WM_DESKTOP", XCB_ATOM_CARDINAL), std::vector<uint32_t>{0xFFFFFFFF});

    ASSERT_TRUE(pressHotKey());
    EXPECT_TRUE(waitForPanel(false));
    ASSERT_TRUE(pressHotKey());
    EXPECT_TRUE(waitForPanel(true));
}

TEST_F(AddItemPanelDesktopTest, AnotherWindowTakingTheFocusHidesThePanel) {
    ASSERT_NO_FATAL_FAILURE(launchHoldingTheHotKey());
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
    ASSERT_NO_FATAL_FAILURE(launchHoldingTheHotKey());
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
