/*
 * Tests ModifierKeys, which follows whether Alt is held and signals isOptionDownChanged on each
 * change. The first test sends Qt key events within one process on the test platform. There only
 * events reaching the application count, and start and stop decide whether they are watched. The
 * X11 fixture runs the probe program as a child on a private Xvfb server and drives real key
 * presses with xdotool. It reads the probe's line reports to check that state changes are reported
 * once each way, that keys sent to another application's window are heard, and that Alt already
 * held at start is picked up.
 */
#include "AppUI/Support/ModifierKeys.h"

#include "Base/FileIO.h"
#include "QtApplication.h"
#include "Support/ChildProcess.h"
#include "Support/XServer.h"

#include <QKeyEvent>
#include <QSignalSpy>
#include <QWidget>

#include <gtest/gtest.h>

#include <filesystem>

namespace ruvo {
namespace {

TEST(ModifierKeys, FollowsAltInsideTheApplication) {
    testing::application();
    QWidget window;
    ModifierKeys keys;
    QSignalSpy changes(&keys, &ModifierKeys::isOptionDownChanged);
    // Sends straight to the window and skips the event loop, so each check sees the result of its
    // key at once.
    auto send = [&](QEvent::Type type, int key, Qt::KeyboardModifiers modifiers) {
        QKeyEvent event(type, key, modifiers);
        QCoreApplication::sendEvent(&window, &event);
    };

    send(QEvent::KeyPress, Qt::Key_Alt, Qt::AltModifier);
    EXPECT_FALSE(keys.isOptionDown()); // not watching yet
    keys.start();
    EXPECT_FALSE(keys.watchesOtherApplications()); // offscreen: what reaches the application only
    send(QEvent::KeyPress, Qt::Key_Alt, Qt::AltModifier);
    EXPECT_TRUE(keys.isOptionDown());
    // Alt stays in the modifiers, so this causes no change. Releasing Alt with only Shift left
    // clears the state.
    send(QEvent::KeyPress, Qt::Key_Shift, Qt::AltModifier | Qt::ShiftModifier); // Option-Shift is Option held
    EXPECT_TRUE(keys.isOptionDown());
    send(QEvent::KeyRelease, Qt::Key_Alt, Qt::ShiftModifier);
    EXPECT_FALSE(keys.isOptionDown());
    for (int key : {int(Qt::Key_Shift), int(Qt::Key_Control), int(Qt::Key_Meta)}) {
        send(QEvent::KeyPress, key, Qt::NoModifier);
        EXPECT_FALSE(keys.isOptionDown()) << key;
    }
    // Two changes so far: the Alt press after start and the Alt release. The first press came
    // before start, and Shift, Control and Meta alone added nothing.
    EXPECT_EQ(changes.count(), 2);

    keys.start(); // a second start changes nothing
    send(QEvent::KeyPress, Qt::Key_Alt, Qt::AltModifier);
    EXPECT_EQ(changes.count(), 3);
    // Stopping emits its own change, the fourth, when it clears a held Alt.
    keys.stop(); // clears the flag while Alt is held
    EXPECT_FALSE(keys.isOptionDown());
    EXPECT_EQ(changes.count(), 4);
    send(QEvent::KeyPress, Qt::Key_Alt, Qt::AltModifier);
    EXPECT_FALSE(keys.isOptionDown()); // no longer watching
}

// A real X server with the Alt monitor in a program of its own, driven by xdotool.
class ModifierKeysOnX11 : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* tool : {"Xvfb", "xdotool"}) {
            // Skips instead of failing when a tool is missing, so machines without X tools still
            // pass.
            if (!findOnPath(tool)) GTEST_SKIP() << tool << " is not installed; the Alt monitor under X11 is not tested";
        }
        std::string reason;
        server_ = testing::XServer::start(reason, {"-screen", "0", "800x600x24"});
        ASSERT_TRUE(server_) << reason;
        display_ = server_->display();
    }

    std::unique_ptr<testing::ChildProcess> probe() {
        // The probe binary is named by RUVO_MODIFIER_KEYS_PROBE. Forcing the xcb platform makes it
        // use the X server at display_ and not an offscreen platform.
        auto child = std::make_unique<testing::ChildProcess>(
            testing::ChildProcess::Options{.arguments = {RUVO_MODIFIER_KEYS_PROBE},
                                           .environment = {{"DISPLAY", display_}, {"QT_QPA_PLATFORM", "xcb"}},
                                           .input = true,
                                           .output = 1});
        // The probe prints "ready" once its input handler is in place. Waiting for it keeps
        // commands from being sent too early.
        auto ready = child->readLine(std::chrono::seconds(20));
        EXPECT_EQ(ready, "ready");
        return child;
    }

    void xdotool(const std::vector<std::string>& arguments) {
        std::vector<std::string> command{"xdotool"};
        command.insert(command.end(), arguments.begin(), arguments.end());
        testing::ChildProcess tool({.arguments = command, .environment = {{"DISPLAY", display_}}});
        int status = tool.wait();
        // Each xdotool step must exit with 0 before the test reads the probe's next report.
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }

    std::unique_ptr<testing::XServer> server_;
    std::string display_;
};

TEST_F(ModifierKeysOnX11, AltFlipsTheStateOnceEachWay) {
    auto keys = probe();
    keys->send("window");
    ASSERT_TRUE(keys->readLine().value_or("").starts_with("window "));
    keys->send("start");
    // "0 1": Alt is not down, and the monitor watches other applications, which the in-process
    // test above does not get.
    EXPECT_EQ(keys->readLine(), "started 0 1");

    // Shift alone reports nothing: the first report after it is the Alt press.
    xdotool({"keydown", "Shift_L"});
    xdotool({"keyup", "Shift_L"});
    xdotool({"keydown", "Alt_L"});
    EXPECT_EQ(keys->readLine(), "option 1");
    xdotool({"keyup", "Alt_L"});
    EXPECT_EQ(keys->readLine(), "option 0");
    // No third report within 300 ms: a press and a release produce exactly one change each way.
    EXPECT_EQ(keys->readLine(std::chrono::milliseconds(300)), std::nullopt); // once each way
}

TEST_F(ModifierKeysOnX11, AltIsHeardWhileAnotherApplicationHasTheFocus) {
    auto keys = probe();
    keys->send("window");
    ASSERT_TRUE(keys->readLine().value_or("").starts_with("window "));
    keys->send("start");
    EXPECT_EQ(keys->readLine(), "started 0 1");

    auto other = probe();
    other->send("window");
    auto window = other->readLine();
    ASSERT_TRUE(window && window->starts_with("window "));
    // Drops the "window " prefix, seven characters, to get the X window id for xdotool.
    std::string id = window->substr(7);
    xdotool({"windowfocus", "--sync", id});
    xdotool({"keydown", "--window", id, "Alt_R"});
    EXPECT_EQ(keys->readLine(), "option 1");
    xdotool({"keyup", "--window", id, "Alt_R"});
    EXPECT_EQ(keys->readLine(), "option 0");
    EXPECT_EQ(keys->readLine(std::chrono::milliseconds(300)), std::nullopt);
}

TEST_F(ModifierKeysOnX11, AltAlreadyHeldWhenWatchingStarts) {
    auto keys = probe();
    xdotool({"keydown", "Alt_L"});
    keys->send("start");
    // Start reads the current state and emits the change before the probe prints "started", so
    // "option 1" comes first.
    EXPECT_EQ(keys->readLine(), "option 1");
    EXPECT_EQ(keys->readLine(), "started 1 1");
    keys->send("stop");
    EXPECT_EQ(keys->readLine(), "option 0");
    EXPECT_EQ(keys->readLine(), "stopped");
    // After stop cleared the state, a new start reads the held key again and reports it anew.
    keys->send("start"); // reads the state again
    EXPECT_EQ(keys->readLine(), "option 1");
    EXPECT_EQ(keys->readLine(), "started 1 1");
    xdotool({"keyup", "Alt_L"});
    EXPECT_EQ(keys->readLine(), "option 0");
}

} // namespace
} // namespace ruvo
