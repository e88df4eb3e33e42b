// The system-wide hot key on a real X server: Xvfb started here on a display it picks itself, keys
// pressed with xdotool, the facility run by a probe program (one process per "application").

#include "Support/ChildProcess.h"
#include "Support/Eventually.h"
#include "Support/LineProbe.h"
#include "Support/TemporaryFolder.h"
#include "Support/XServer.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace ruvo {
namespace {

using testing::ChildProcess;
using testing::count;
using testing::eventually;
using testing::TemporaryFolder;
using testing::XServer;
using Lines = testing::LineProbe::Lines;
using Probe = testing::LineProbe;

// Each test gets a private Xvfb and an environment that points the child programs at it alone. The
// preferences file lives in the test's temporary folder, so probes started one after another share
// it.
class HotKeyX11Test : public ::testing::Test {
protected:
    // Missing tools skip the tests instead of failing them.
    void SetUp() override {
        xdotool_ = QStandardPaths::findExecutable("xdotool");
        if (QStandardPaths::findExecutable("Xvfb").isEmpty() || xdotool_.isEmpty())
            GTEST_SKIP() << "Xvfb or xdotool is not installed; the system-wide hot key is not tested";
        // Auto-repeat starts quickly.
        std::string reason;
        // Auto-repeat after 60 ms, then every 15 ms, so a held key repeats within a short wait.
        server_ = XServer::start(reason, {"-screen", "0", "320x240x24", "-ardelay", "60", "-arinterval", "15"});
        ASSERT_TRUE(server_) << reason;
        environment_ = QProcessEnvironment::systemEnvironment();
        environment_.insert("DISPLAY", QString::fromStdString(server_->display()));
        environment_.insert("QT_QPA_PLATFORM", "xcb");
        // Forcing xcb and dropping the Wayland display and X authority keep the children on this
        // Xvfb, not on the user's session.
        environment_.remove("WAYLAND_DISPLAY");
        environment_.remove("XAUTHORITY");
        // A private runtime folder with owner-only permissions.
        environment_.insert("XDG_RUNTIME_DIR", QString::fromStdString(tmp_.makeFolder("runtime")));
        std::filesystem::permissions(tmp_ / "runtime", std::filesystem::perms::owner_all);
    }

    // The hot-key probe, or another program that reports the same way.
    std::unique_ptr<Probe> probe(std::vector<std::string> arguments = {}) {
        // With no arguments the hot-key probe runs on the fixture's preferences. The settings test
        // passes another program.
        if (arguments.empty()) arguments = {RUVO_HOT_KEY_PROBE, preferences_};
        std::map<std::string, std::string> variables;
        // The child gets only these variables, because onlyGivenEnvironment is set.
        for (const QString& name : environment_.keys())
            variables[name.toStdString()] = environment_.value(name).toStdString();
        auto child = std::make_unique<Probe>(ChildProcess::Options{
            .arguments = std::move(arguments), .environment = std::move(variables), .onlyGivenEnvironment = true});
        EXPECT_TRUE(child->started());
        // The probe prints its status line and then its description, so once a description line
        // appears the first report is complete.
        EXPECT_TRUE(child->waitFor([](const Lines& lines) {
            return std::any_of(lines.begin(), lines.end(),
                               [](const std::string& l) { return l.starts_with("description"); });
        })) << "the probe did not report";
        return child;
    }

    // Fails on a 10-second timeout or a non-zero exit, with xdotool's error output in the message.
    void press(const QStringList& arguments) {
        // A QProcess, for the tool's error output in the failure message.
        QProcess tool;
        tool.setProcessEnvironment(environment_);
        tool.start(xdotool_, arguments);
        ASSERT_TRUE(tool.waitForFinished(10000));
        ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
    }

    TemporaryFolder tmp_{"ruvo-hotkey"};
    std::string preferences_ = tmp_ / "preferences.json";
    QString xdotool_;
    std::unique_ptr<XServer> server_;
    QProcessEnvironment environment_;
};

// Key down alone brings "press" but no "fired". The action runs on release. The filtered trace is
// then checked: before the first press that follows the first "fired", exactly one "fired" occurs.
TEST_F(HotKeyX11Test, DefaultBindingFiresOnceOnRelease) {
    auto app = probe();
    EXPECT_EQ(count(app->lines(), "status registered"), 1);
    EXPECT_EQ(count(app->lines(), "description Ctrl+Alt+P"), 1);

    press({"keydown", "ctrl+alt+p"});
    ASSERT_TRUE(app->waitForLine("press"));
    ASSERT_TRUE(app->sync());
    EXPECT_EQ(count(app->lines(), "fired"), 0) << "fired before the key went up";
    press({"keyup", "ctrl+alt+p"});
    ASSERT_TRUE(app->waitForLine("fired"));

    press({"key", "ctrl+alt+p"});
    ASSERT_TRUE(app->waitFor([](const Lines& lines) { return count(lines, "fired") == 2; }));
    ASSERT_TRUE(app->sync());
    Lines events;
    std::copy_if(app->lines().begin(), app->lines().end(), std::back_inserter(events),
                 [](const std::string& l) { return l == "press" || l == "fired"; });
    // One action per press: the first release fired exactly once before the second press.
    auto secondPress = std::find(std::find(events.begin(), events.end(), "fired"), events.end(), "press");
    EXPECT_EQ(std::count(events.begin(), secondPress, "fired"), 1);
    EXPECT_EQ(count(events, "fired"), 2);
}

// Four or more "press" lines prove that the server sent repeats. The action still runs only once,
// on release.
TEST_F(HotKeyX11Test, HeldCombinationFiresOnceNotWithEveryRepeat) {
    auto app = probe();
    press({"keydown", "ctrl+alt+p"});
    ASSERT_TRUE(app->waitFor([](const Lines& lines) { return count(lines, "press") >= 4; }))
        << "the server sent no auto-repeat";
    press({"keyup", "ctrl+alt+p"});
    ASSERT_TRUE(app->waitForLine("fired"));
    ASSERT_TRUE(app->sync());
    EXPECT_EQ(count(app->lines(), "fired"), 1);
}

// Each lock key is toggled on before the combination, and `fired` counts the total expected. After
// the loop both locks are on for the last press.
TEST_F(HotKeyX11Test, LockKeysDoNotHideTheCombination) {
    auto app = probe();
    long fired = 0;
    for (const char* lock : {"Caps_Lock", "Num_Lock"}) {
        SCOPED_TRACE(lock);
        press({"key", lock});
        press({"key", "ctrl+alt+p"});
        ASSERT_TRUE(app->waitFor([&](const Lines& lines) { return count(lines, "fired") == fired + 1; }));
        ++fired;
    }
    // Both locks on at once.
    press({"key", "ctrl+alt+p"});
    ASSERT_TRUE(app->waitFor([&](const Lines& lines) { return count(lines, "fired") == fired + 1; }));
}

// A bind reports again, giving a second registered status. The old combination then yields no
// "press", so it is no longer grabbed. The new one fires exactly once.
TEST_F(HotKeyX11Test, ChangedBindingFollowsAtOnce) {
    auto app = probe();
    app->send("bind Ctrl+Shift+A");
    ASSERT_TRUE(app->waitForLine("description Ctrl+Shift+A"));
    EXPECT_EQ(count(app->lines(), "status registered"), 2);

    // The old combination alone first: a press of the new one may be followed by auto-repeats when
    // the machine is slow between key down and up, so its presses are not counted.
    press({"key", "ctrl+alt+p"});
    ASSERT_TRUE(app->sync());
    EXPECT_EQ(count(app->lines(), "press"), 0) << "the old combination is still grabbed";
    press({"key", "ctrl+shift+a"});
    ASSERT_TRUE(app->waitForLine("fired"));
    ASSERT_TRUE(app->sync());
    EXPECT_EQ(count(app->lines(), "fired"), 1);
}

// The inner scope ends the first probe before the next one starts. The cleared binding is stored
// as empty text, so the new probe reads noBinding and an empty description from the same file.
TEST_F(HotKeyX11Test, ClearedBindingStopsItAndStaysCleared) {
    {
        auto app = probe();
        app->send("clear");
        ASSERT_TRUE(app->waitForLine("status noBinding"));
        ASSERT_TRUE(app->waitForLine("description "));
        press({"key", "ctrl+alt+p"});
        ASSERT_TRUE(app->sync());
        EXPECT_EQ(count(app->lines(), "press"), 0);
        EXPECT_EQ(count(app->lines(), "fired"), 0);
    }
    auto next = probe();
    EXPECT_EQ(count(next->lines(), "status noBinding"), 1);
    EXPECT_EQ(count(next->lines(), "description "), 1);
}

// Both probes bind the default on one server. The second is refused but keeps running, and only
// the first fires. After a rebind to a free combination, the second probe's first registered
// status appears.
TEST_F(HotKeyX11Test, SecondProgramGrabbingTheSameKeyIsToldItFailed) {
    auto first = probe();
    ASSERT_EQ(count(first->lines(), "status registered"), 1);
    auto second = probe();
    EXPECT_EQ(count(second->lines(), "status failed"), 1);
    ASSERT_TRUE(second->sync());
    EXPECT_TRUE(second->running());

    press({"key", "ctrl+alt+p"});
    ASSERT_TRUE(first->waitForLine("fired"));
    ASSERT_TRUE(first->sync());
    ASSERT_TRUE(second->sync());
    EXPECT_EQ(count(first->lines(), "fired"), 1);
    EXPECT_EQ(count(second->lines(), "fired"), 0);

    // Rebinding the refused program to a free combination registers it.
    second->send("bind Ctrl+Alt+O");
    ASSERT_TRUE(second->waitForLine("description Ctrl+Alt+O"));
    EXPECT_EQ(count(second->lines(), "status registered"), 1);
}

// Runs the settings program in its hot-key mode, which reports in the same way. Recording stores
// the pressed combination without running the action. Afterwards the old combination is ignored
// and the new one fires.
TEST_F(HotKeyX11Test, TheSettingsRecorderChangesTheBindingAndTheNewKeyTriggersTheAction) {
    auto app = probe({RUVO_SETTINGS_PROBE, "hotkey", preferences_});
    ASSERT_TRUE(app->waitForLine("description Ctrl+Alt+P"));
    app->send("record");
    ASSERT_TRUE(app->waitForLine("recording"));
    // The recorder holds the keyboard while it records: the key goes to it, wherever the focus is.
    press({"key", "ctrl+shift+k"});
    ASSERT_TRUE(app->waitForLine("description Ctrl+Shift+K"));
    ASSERT_TRUE(app->sync());
    EXPECT_EQ(count(app->lines(), "fired"), 0) << "recording does not run the action";

    press({"key", "ctrl+alt+p"});
    ASSERT_TRUE(app->sync());
    EXPECT_EQ(count(app->lines(), "fired"), 0) << "the old combination is no longer grabbed";
    press({"key", "ctrl+shift+k"});
    ASSERT_TRUE(app->waitForLine("fired"));
}

} // namespace
} // namespace ruvo
