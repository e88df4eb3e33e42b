// Skipped when Xvfb, openbox, trayer or xdotool is missing.
#include "Support/EventLoop.h"
#include "Support/XSession.h"
#include "WindowSystem/WindowStates.h"

#include <QGuiApplication>
#include <QRasterWindow>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

using namespace ruvo;
using State = WindowStates::State;
using ::testing::Contains;
using ::testing::Not;

namespace {

// Started in main before any test runs. It stays null when the session could not be started, and
// noDesktop then holds the reason.
std::unique_ptr<ruvo::testing::XSession> desktop;
std::string noDesktop;

// Reads the window's current state list, so the result depends on what the window manager has
// applied so far.
bool has(const QWindow& window, const std::string& state) {
    auto states = WindowStates::currentStates(&window);
    return std::find(states.begin(), states.end(), state) != states.end();
}

// The desktop the window manager shows the window on, read from the server.
std::optional<uint32_t> desktopOf(const QWindow& window) {
    // An empty result means the window carries no _NET_WM_DESKTOP property yet, which gives
    // nullopt.
    auto values = desktop->cardinals(WindowStates::nativeId(&window), "_NET_WM_DESKTOP", XCB_ATOM_CARDINAL);
    if (values.empty()) return std::nullopt;
    return values.front();
}

class WindowStatesTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!desktop) GTEST_SKIP() << "no desktop: " << noDesktop;
        window_ = std::make_unique<QRasterWindow>();
        window_->resize(200, 100);
    }

    // Waits until the window is exposed and listed as managed, so the state checks that follow see
    // what the window manager applied.
    void showAndWait() {
        window_->show();
        ASSERT_TRUE(ruvo::testing::runUntil(
            [&] { return window_->isExposed() && desktop->isManaged(WindowStates::nativeId(window_.get())); }));
    }

    // Runs the event loop until the window manager says so.
    bool eventuallyHas(const std::string& state, bool expected = true) {
        // Polls the event loop until the state's presence matches expected; passing false waits
        // for the state to be removed.
        return ruvo::testing::runUntil([&] { return has(*window_, state) == expected; });
    }

    std::unique_ptr<QRasterWindow> window_;
};

TEST_F(WindowStatesTest, StatesAskedBeforeShowingHoldOnceShownAndAfterHidingAndShowingAgain) {
    // Creating the window first gives it a native id, so the states are asked for while it is not
    // yet mapped.
    window_->create();
    WindowStates::set(window_.get(), {State::below, State::skipTaskbar, State::skipPager}, true);
    WindowStates::setOnAllDesktops(window_.get(), true);
    showAndWait();
    for (const char* state : {"_NET_WM_STATE_BELOW", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"})
        EXPECT_TRUE(eventuallyHas(state)) << state;
    // Under EWMH, a _NET_WM_DESKTOP of 0xFFFFFFFF means the window is on all desktops.
    EXPECT_TRUE(ruvo::testing::runUntil([&] { return desktopOf(*window_) == 0xFFFFFFFFu; }));

    window_->hide();
    // Lets the hide reach the server before the window is shown again.
    QCoreApplication::processEvents();
    showAndWait();
    EXPECT_TRUE(eventuallyHas("_NET_WM_STATE_BELOW"));
    EXPECT_TRUE(eventuallyHas("_NET_WM_STATE_SKIP_TASKBAR"));
}

TEST_F(WindowStatesTest, AShownWindowChangesInPlaceWithoutBeingHidden) {
    showAndWait();
    EXPECT_THAT(WindowStates::currentStates(window_.get()), Not(Contains("_NET_WM_STATE_BELOW")));
    WindowStates::set(window_.get(), {State::below}, true);
    EXPECT_TRUE(eventuallyHas("_NET_WM_STATE_BELOW"));
    WindowStates::set(window_.get(), {State::below}, false);
    // Both changes are made before any waiting, so the checks show that a removal and an addition
    // made back to back are both applied.
    WindowStates::set(window_.get(), {State::skipTaskbar}, true);
    EXPECT_TRUE(eventuallyHas("_NET_WM_STATE_BELOW", false));
    EXPECT_TRUE(eventuallyHas("_NET_WM_STATE_SKIP_TASKBAR"));
    EXPECT_TRUE(window_->isVisible());

    WindowStates::setOnAllDesktops(window_.get(), true);
    EXPECT_TRUE(ruvo::testing::runUntil([&] { return desktopOf(*window_) == 0xFFFFFFFFu; }));
    WindowStates::setOnAllDesktops(window_.get(), false);
    EXPECT_TRUE(ruvo::testing::runUntil([&] { return desktopOf(*window_) != 0xFFFFFFFFu; }));
}

} // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Listing the tests needs no desktop.
    bool listing = false;
    for (int i = 1; i < argc; ++i) listing = listing || std::string_view(argv[i]).starts_with("--gtest_list_tests");
    if (!listing)
        desktop =
            ruvo::testing::XSession::start(noDesktop, std::chrono::seconds(30), ruvo::testing::XSession::Tray::later);
    std::unique_ptr<QGuiApplication> application;
    if (desktop) {
        // DISPLAY and the platform are set before QGuiApplication is constructed, so Qt connects
        // to the started session.
        setenv("DISPLAY", desktop->display().c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        application = std::make_unique<QGuiApplication>(argc, argv);
    }
    int result = RUN_ALL_TESTS();
    // The application is destroyed before the session, so Qt's connection closes while the server
    // is still running.
    application.reset();
    desktop.reset();
    return result;
}
