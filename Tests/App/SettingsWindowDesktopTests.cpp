// The settings window of the real program on a real X server with openbox: it asks for no minimise control and comes
// back in front when it was minimised.
#include "AppUI/QtApplication.h"
#include "Support/Files.h"
#include "Support/PrivateHome.h"
#include "Support/TemporaryFolder.h"
#include "Support/XSession.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace ruvo {
namespace {

// The real program on a real X server with openbox and a tray.
class SettingsWindowDesktopTest : public ::testing::Test {
protected:
    void SetUp() override {
        testing::application();
        std::string reason;
        session = testing::XSession::start(reason);
        if (!session) GTEST_SKIP() << "no desktop for the application: " << reason;
        environment = session->environment();
        testing::usePrivateHome(environment, folder);
        testing::writeFile(folder / "config/Ruvo/preferences.json", R"({"AppleLanguages": ["pt-BR"]})");
    }
    void TearDown() override {
        if (ruvo.state() == QProcess::NotRunning) return;
        ruvo.terminate();
        if (!ruvo.waitForFinished(10000)) ruvo.kill();
        ruvo.waitForFinished(5000);
    }

    std::string log() { return "log:\n" + testing::readFile(folder / "ruvo.log"); }

    // Started, its icon in the tray and its event loop running (it has answered a link).
    void launch() {
        ruvo.setProcessEnvironment(environment);
        ruvo.setProcessChannelMode(QProcess::MergedChannels);
        ruvo.setStandardOutputFile(QString::fromStdString(folder / "ruvo.log"));
        ruvo.start(RUVO_PROGRAM, {});
        ASSERT_TRUE(ruvo.waitForStarted(10000));
        ASSERT_TRUE(testing::XSession::eventually([&] { return (icon = session->trayIcon(ruvo.processId())); }))
            << log();
        QProcess second;
        second.setProcessEnvironment(environment);
        second.start(RUVO_PROGRAM, {"ruvo://debug"});
        ASSERT_TRUE(second.waitForFinished(60000));
        ASSERT_EQ(second.exitCode(), 0) << log();
    }

    // Chooses "Ajustes…" in the tray icon's menu. The tray may still be laying its icons out on a loaded
    // machine: the icon is found again before each right click, and a click that landed while it moved
    // is made again.
    void chooseSettings() {
        std::optional<testing::XSession::Rect> menu;
        for (int attempt = 0; attempt < 3 && !menu; ++attempt) {
            icon = session->trayIcon(ruvo.processId());
            ASSERT_TRUE(icon) << log();
            ASSERT_TRUE(session->rightClick(icon->centerX(), icon->centerY()));
            testing::XSession::eventually([&] { return (menu = session->popup(ruvo.processId())).has_value(); },
                                          std::chrono::seconds(10));
        }
        ASSERT_TRUE(menu) << "no menu; " << log();
        // With the taskbar icon off the menu is "Ajustes…", a separator and "Sair do Ruvo".
        ASSERT_TRUE(session->click(menu->centerX(), menu->y + menu->height / 4));
        ASSERT_TRUE(testing::XSession::eventually([&] { return !session->popup(ruvo.processId()); })) << log();
    }

    // The settings window's X window, shown or not.
    xcb_window_t settingsWindow() {
        QProcess search;
        search.setProcessEnvironment(environment);
        search.start("xdotool", {"search", "--pid", QString::number(ruvo.processId()), "--name", "^Ajustes do Ruvo$"});
        if (!search.waitForFinished(30000)) return XCB_WINDOW_NONE;
        bool ok = false;
        auto id = QString::fromUtf8(search.readAllStandardOutput()).split('\n').value(0).toUInt(&ok);
        return ok ? xcb_window_t(id) : xcb_window_t(XCB_WINDOW_NONE);
    }

    xcb_atom_t atom(const char* name) {
        auto* connection = session->connection();
        Reply<xcb_intern_atom_reply_t> reply(
            xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name),
                                  nullptr),
            &std::free);
        return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    }
    std::vector<uint32_t> values(xcb_window_t window, const char* name) {
        auto* connection = session->connection();
        auto cookie = xcb_get_property(connection, 0, window, atom(name), XCB_GET_PROPERTY_TYPE_ANY, 0, 64);
        Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(connection, cookie, nullptr), &std::free);
        if (!reply || reply->format != 32) return {};
        auto* begin = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
        return std::vector<uint32_t>(begin, begin + xcb_get_property_value_length(reply.get()) / 4);
    }
    bool hasState(xcb_window_t window, const char* state) {
        auto states = values(window, "_NET_WM_STATE");
        return std::find(states.begin(), states.end(), atom(state)) != states.end();
    }
    bool isViewable(xcb_window_t window) {
        auto* connection = session->connection();
        Reply<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window), nullptr),
            &std::free);
        return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    }
    // Shown, not minimised, and the active window.
    bool isInFront(xcb_window_t window) {
        return isViewable(window) && !hasState(window, "_NET_WM_STATE_HIDDEN") && session->activeWindow() == window;
    }

    std::string describe(xcb_window_t window) {
        std::ostringstream text;
        text << "window " << window << ": viewable " << isViewable(window) << ", hidden "
             << hasState(window, "_NET_WM_STATE_HIDDEN") << ", active " << (session->activeWindow() == window)
             << " (the active window is " << session->activeWindow() << "); ";
        return text.str();
    }

    template <typename T>
    using Reply = std::unique_ptr<T, decltype(&std::free)>;

    testing::TemporaryFolder folder{"ruvo-settings-desktop"};
    std::unique_ptr<testing::XSession> session;
    QProcessEnvironment environment;
    QProcess ruvo;
    std::optional<testing::XSession::Rect> icon;
};

TEST_F(SettingsWindowDesktopTest, TheWindowAsksForNoMinimiseControlAndComesBackInFrontWhenMinimised) {
    ASSERT_NO_FATAL_FAILURE(launch());
    ASSERT_NO_FATAL_FAILURE(chooseSettings());
    xcb_window_t settings = XCB_WINDOW_NONE;
    ASSERT_TRUE(testing::XSession::eventually([&] {
        settings = settingsWindow();
        return settings != XCB_WINDOW_NONE && isInFront(settings);
    })) << describe(settings)
        << log();

    // Motif hints: the functions and decorations are listed, closing and a title among them, minimising
    // and maximising not.
    auto motif = values(settings, "_MOTIF_WM_HINTS");
    ASSERT_GE(motif.size(), 3u);
    const uint32_t flags = motif[0], functions = motif[1], decorations = motif[2];
    EXPECT_TRUE(flags & 1u) << "functions given";
    EXPECT_TRUE(flags & 2u) << "decorations given";
    EXPECT_EQ(functions & (1u | 8u | 16u), 0u) << "no minimise or maximise function";
    EXPECT_TRUE(functions & 32u) << "closable";
    EXPECT_EQ(decorations & (1u | 32u | 64u), 0u) << "no minimise or maximise button";
    EXPECT_TRUE(decorations & 8u) << "titled";

    // Minimised all the same (openbox keeps the function for every window), then opened again.
    ASSERT_TRUE(session->run("xdotool", {"windowminimize", QString::number(settings)}));
    ASSERT_TRUE(testing::XSession::eventually(
        [&] { return !isViewable(settings) && hasState(settings, "_NET_WM_STATE_HIDDEN"); }));
    ASSERT_NO_FATAL_FAILURE(chooseSettings());
    EXPECT_TRUE(testing::XSession::eventually([&] { return isInFront(settings); })) << describe(settings) << log();
    EXPECT_EQ(settingsWindow(), settings) << "the same window";
}

} // namespace
} // namespace ruvo
