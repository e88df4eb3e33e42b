/*
 * Tests activating a process's window on a real X server: the fixture starts a virtual server and
 * a window manager on a display of its own, then waits until the manager has announced itself on
 * the root window. Tests start terminals, wait until each one's window is found by process id,
 * activate one, and poll xdotool for the active window until it matches. The fixture skips when
 * any needed tool is missing. A last test needs no server and checks that activation fails without
 * one.
 */
#include "WindowSystem/WindowActivation.h"

#include "AppUI/Views/ClaudeSessionContent.h"
#include "Base/FileIO.h"
#include "QtApplication.h"
#include "Support/ChildProcess.h"
#include "Support/Eventually.h"
#include "Support/XServer.h"

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

namespace ruvo::testing {
namespace {

// A real X server with a window manager, on a display of its own.
class WindowActivationOnX11 : public ::testing::Test {
protected:
    void SetUp() override {
        // Each tool is looked up on the search path; a missing one skips the test rather than
        // failing it.
        for (const char* tool : {"Xvfb", "openbox", "xterm", "xdotool"})
            if (!findOnPath(tool))
                GTEST_SKIP() << tool << " is not installed; window activation under X11 is not tested";
        // Without -noreset the server would reset when our probing connection is its only client, breaking
        // openbox's connection.
        std::string reason;
        // An 800×600 screen at 24 bits.
        server_ = XServer::start(reason, {"-screen", "0", "800x600x24", "-noreset"});
        ASSERT_TRUE(server_) << reason;
        display_ = server_->display();
        // exec replaces the shell with openbox, so the child process is the window manager itself.
        windowManager_ = std::make_unique<ChildProcess>(
            ChildProcess::Options{.arguments = {"sh", "-c", "exec openbox --sm-disable 2>/dev/null"},
                                  .environment = {{"DISPLAY", display_}}});
        // Polls for up to 20 seconds until the manager has set its check window.
        ASSERT_TRUE(eventually([&] { return windowManagerRuns(); }, std::chrono::seconds(20)))
            << "openbox did not start";
    }

    // Opens a connection of its own on each call and looks for _NET_SUPPORTING_WM_CHECK on the
    // root window; a WINDOW-typed value 4 bytes long holds one window id, which counts as the
    // manager running.
    bool windowManagerRuns() const {
        xcb_connection_t* connection = xcb_connect(display_.c_str(), nullptr);
        bool runs = false;
        if (!xcb_connection_has_error(connection)) {
            xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
            const char name[] = "_NET_SUPPORTING_WM_CHECK";
            // sizeof name - 1 leaves out the terminating null from the atom name.
            auto* atom =
                xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, sizeof name - 1, name), nullptr);
            if (atom) {
                auto* property = xcb_get_property_reply(
                    connection, xcb_get_property(connection, 0, root, atom->atom, XCB_ATOM_WINDOW, 0, 1), nullptr);
                runs = property && xcb_get_property_value_length(property) == 4;
                std::free(property);
                std::free(atom);
            }
        }
        // xcb_connect returns a connection object even when it fails, so it is disconnected on
        // every path.
        xcb_disconnect(connection);
        return runs;
    }

    std::unique_ptr<ChildProcess> terminal(const std::string& title) {
        return std::make_unique<ChildProcess>(
            ChildProcess::Options{.arguments = {"xterm", "-title", title}, .environment = {{"DISPLAY", display_}}});
    }

    // Returns the active window's id in xdotool's decimal form, or an empty string if no line
    // comes within 5 seconds.
    std::string activeWindow() {
        ChildProcess tool(
            {.arguments = {"xdotool", "getactivewindow"}, .environment = {{"DISPLAY", display_}}, .output = 1});
        auto line = tool.readLine(std::chrono::seconds(5));
        tool.wait();
        return line.value_or("");
    }

    std::unique_ptr<XServer> server_;
    std::unique_ptr<ChildProcess> windowManager_;
    std::string display_;
};

TEST_F(WindowActivationOnX11, FocusingASessionMakesItsTerminalTheActiveWindow) {
    WindowActivation activation(display_);
    auto first = terminal("first");
    auto second = terminal("second");
    // The terminals map their windows asynchronously, so each is polled until exactly one window
    // is found for its process.
    ASSERT_TRUE(eventually([&] { return activation.windowsOf(first->pid()).size() == 1; }, std::chrono::seconds(20)));
    ASSERT_TRUE(eventually([&] { return activation.windowsOf(second->pid()).size() == 1; }, std::chrono::seconds(20)));
    // Window ids become decimal strings so they compare directly with xdotool's output.
    std::string firstWindow = std::to_string(activation.windowsOf(first->pid()).front());
    std::string secondWindow = std::to_string(activation.windowsOf(second->pid()).front());
    EXPECT_TRUE(activation.activate(second->pid()));
    ASSERT_TRUE(eventually([&] { return activeWindow() == secondWindow; }));

    // Through the session's action, as the details' button runs it.
    auto session = ClaudeSession("pid-1", ClaudeSession::State::working);
    session.process = ProcessReference{123, Date{}};
    // The session points at the first terminal's process, and the focusTerminal action below
    // activates that process.
    session.terminalPID = first->pid();
    auto action = ClaudeSessionContent::action(session);
    ASSERT_TRUE(action.has_value());
    ClaudeSessionContent::Actions actions;
    actions.focusTerminal = [&](int32_t pid) { EXPECT_TRUE(activation.activate(pid)); };
    ClaudeSessionContent::perform(*action, session, actions);
    EXPECT_TRUE(eventually([&] { return activeWindow() == firstWindow; }));

    // Activation works again after going through the session, switching back to the second
    // terminal.
    EXPECT_TRUE(activation.activate(second->pid()));
    EXPECT_TRUE(eventually([&] { return activeWindow() == secondWindow; }));
}

TEST_F(WindowActivationOnX11, AProcessWithoutAWindowChangesNothing) {
    WindowActivation activation(display_);
    auto only = terminal("only");
    ASSERT_TRUE(eventually([&] { return activation.windowsOf(only->pid()).size() == 1; }, std::chrono::seconds(20)));
    std::string window = std::to_string(activation.windowsOf(only->pid()).front());
    ASSERT_TRUE(activation.activate(only->pid()));
    ASSERT_TRUE(eventually([&] { return activeWindow() == window; }));
    // The test process itself has no window on this display, and process id 0 has none, so both
    // activations must fail.
    EXPECT_FALSE(activation.activate(::getpid()));
    EXPECT_FALSE(activation.activate(0));
    // Failed activations leave the active window unchanged.
    EXPECT_EQ(activeWindow(), window);
}

TEST(WindowActivation, WithoutAnXServerNothingHappens) {
    application(); // offscreen: the application does not run on X11
    EXPECT_FALSE(WindowActivation::ofApplication().has_value());
    EXPECT_FALSE(WindowActivation::activateProcess(::getpid()));
    // A display that no server answers.
    WindowActivation nowhere("/nonexistent/x11-socket:0");
    EXPECT_TRUE(nowhere.windowsOf(::getpid()).empty());
    EXPECT_FALSE(nowhere.activate(::getpid()));
}

} // namespace
} // namespace ruvo::testing
