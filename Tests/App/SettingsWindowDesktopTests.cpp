// The settings window of the real program on a real X server with openbox: it asks for no minimise control and comes
// back in front when it was minimised.
#include "ProgramDesktopTest.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace ruvo {
namespace {

// The real program on a real X server with openbox and a tray, in Portuguese.
class SettingsWindowDesktopTest : public testing::ProgramDesktopTest {
protected:
    void SetUp() override {
        ProgramDesktopTest::SetUp();
        testing::writeFile(folder / "config/Ruvo/preferences.json", R"({"AppleLanguages": ["pt-BR"]})");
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

    bool hasState(xcb_window_t window, const char* state) {
        auto states = session->atomNames(window, "_NET_WM_STATE");
        return std::find(states.begin(), states.end(), state) != states.end();
    }
    // Shown, not minimised, and the active window.
    bool isInFront(xcb_window_t window) {
        return session->viewable(window) && !hasState(window, "_NET_WM_STATE_HIDDEN") &&
               session->activeWindow() == window;
    }

    std::string describe(xcb_window_t window) {
        std::ostringstream text;
        text << "window " << window << ": viewable " << session->viewable(window) << ", hidden "
             << hasState(window, "_NET_WM_STATE_HIDDEN") << ", active " << (session->activeWindow() == window)
             << " (the active window is " << session->activeWindow() << "); ";
        return text.str();
    }
};

TEST_F(SettingsWindowDesktopTest, TheWindowAsksForNoMinimiseControlAndComesBackInFrontWhenMinimised) {
    ASSERT_NO_FATAL_FAILURE(launchUntilItAnswers());
    ASSERT_NO_FATAL_FAILURE(chooseSettings());
    xcb_window_t settings = XCB_WINDOW_NONE;
    ASSERT_TRUE(testing::XSession::eventually([&] {
        settings = settingsWindow();
        return settings != XCB_WINDOW_NONE && isInFront(settings);
    })) << describe(settings)
        << log();

    // Motif hints: the functions and decorations are listed, closing and a title among them, minimising
    // and maximising not.
    auto motif = session->cardinals(settings, "_MOTIF_WM_HINTS", XCB_GET_PROPERTY_TYPE_ANY);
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
        [&] { return !session->viewable(settings) && hasState(settings, "_NET_WM_STATE_HIDDEN"); }));
    ASSERT_NO_FATAL_FAILURE(chooseSettings());
    EXPECT_TRUE(testing::XSession::eventually([&] { return isInFront(settings); })) << describe(settings) << log();
    EXPECT_EQ(settingsWindow(), settings) << "the same window";
}

} // namespace
} // namespace ruvo
