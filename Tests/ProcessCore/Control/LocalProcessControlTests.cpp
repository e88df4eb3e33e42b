/*
 * Tests LocalProcessControl, built from a ProcessTerminator that reads its preferences file under
 * the temporary folder and a LoginShellLauncher that logs under that folder and runs /bin/sh. Stop
 * tests use real ControlChild processes wrapped as running items by runningItem, and check both
 * the refusal to signal items not marked running and the difference between forced and polite
 * stops. Grace periods are written through Preferences::standard() after the control exists, so
 * the tests also show that the stop reads the setting when it begins. Start tests cover the launch
 * spec check and where output goes.
 */
#include "ProcessCore/Classification/ShellQuote.h"
#include "ProcessCore/Control/ControlTestSupport.h"
#include "ProcessCore/Control/LocalProcessControl.h"
#include "ProcessCore/Model/ProcessProvider.h"
#include "Support/TemporaryFolder.h"

#include "Platform/Preferences.h"

#include <sys/stat.h>

namespace ruvo {
namespace {

using ruvo::testing::ControlChild;
using ruvo::testing::readFile;
using ruvo::testing::TemporaryFolder;

// Runs the action and returns the kind of ProviderError it throws; if nothing is thrown the test
// fails, and unsupported is returned only so the function has a value.
ProviderError::Kind failureOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const ProviderError& error) {
        return error.kind();
    }
    ADD_FAILURE() << "no provider error";
    return ProviderError::Kind::unsupported;
}

class LocalProcessControlTest : public ::testing::Test {
protected:
    // The same preferences file that Preferences::standard() names once the environment is set.
    LocalProcessControlTest()
        : control(ProcessTerminator(std::make_shared<const Preferences>(folder / "config/Ruvo/preferences.json")),
                  LoginShellLauncher(folder / "logs", "/bin/sh")) {
        // Set in the body, after control was built from an explicit path, so later calls to
        // Preferences::standard() in each test resolve under the same config folder.
        environment.set("HOME", folder.makeFolder("home"));
        environment.set("XDG_CONFIG_HOME", folder.makeFolder("config"));
    }

    // The child's reference, with its real start date, is both the item's main process and its
    // only member, so the terminator can find it and recognise it.
    DetectedItem runningItem(const ControlChild& child) {
        DetectedItem item(ProcessSignature{ProcessCategory::server, {"child"}, std::nullopt}, "child", std::nullopt, {},
                          {}, std::nullopt, child.reference(), {child.reference()}, std::nullopt, std::nullopt,
                          std::nullopt, std::nullopt);
        return item;
    }

    TemporaryFolder folder;
    ruvo::testing::ScopedEnvironment environment;
    LocalProcessControl control;
};

TEST_F(LocalProcessControlTest, StartWithoutLaunchSpecFailsEvenWithAHandle) {
    DetectedItem item;
    // A handle alone is not enough: start needs a launch spec and fails with missingLaunchSpec
    // otherwise.
    item.handle = "container-id";
    EXPECT_EQ(failureOf([&] { control.start(item); }), ProviderError::Kind::missingLaunchSpec);
}

TEST_F(LocalProcessControlTest, StartWritesToTheItemsLog) {
    DetectedItem item;
    item.id = "0123456789abcdef-2";
    // The command writes "started" and then creates done ($1), so waiting for that file means the
    // echo is already in the log named after item.id.
    const std::string done = folder / "done";
    item.launch = LaunchSpec{
        ShellQuote::join({"/bin/sh", "-c", "echo started; : > \"$1\"", "sh", done}), folder.path(), {}, std::nullopt};
    control.start(item);
    ASSERT_TRUE(ruvo::testing::eventually([&] {
        struct stat info {};
        return ::stat(done.c_str(), &info) == 0;
    }));
    EXPECT_EQ(readFile(folder / "logs/0123456789abcdef-2.log"), "started\n");
}

TEST_F(LocalProcessControlTest, StoppingAnItemThatDoesNotRunSignalsNothing) {
    ControlChild child({"exit-on-term", "0"});
    ASSERT_TRUE(child.isReady());
    DetectedItem item = runningItem(child);
    // With isRunning false, both the polite and the forced stop throw notRunning before any
    // signal; the child, which would exit on SIGTERM, is still alive afterwards.
    item.isRunning = false;
    for (bool force : {false, true})
        EXPECT_EQ(failureOf([&] { control.stop(item, force); }), ProviderError::Kind::notRunning);
    EXPECT_TRUE(child.isRunning());
}

TEST_F(LocalProcessControlTest, ForcedStopIgnoresTheConfiguredGracePeriod) {
    // A 60 second grace would stall this test if a forced stop waited for it; the forced stop
    // kills at once, so no TERM reaches the record file.
    ASSERT_TRUE(Preferences::standard().set("stopGracePeriod", 60));
    const std::string record = folder / "signals";
    ControlChild child({"record-term", record});
    ASSERT_TRUE(child.isReady());
    control.stop(runningItem(child), true);
    int status = child.reap();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    EXPECT_EQ(readFile(record), "");
}

TEST_F(LocalProcessControlTest, PoliteStopUsesTheConfiguredGracePeriod) {
    // Read when the stop begins, not when the control was made.
    ASSERT_TRUE(Preferences::standard().set("stopGracePeriod", 0.3));
    const std::string record = folder / "signals";
    ControlChild child({"record-term", record});
    ASSERT_TRUE(child.isReady());
    // With 0.3 s of grace the record-term child writes TERM and keeps running, so the stop ends
    // with SIGKILL once the grace period is over.
    control.stop(runningItem(child), false);
    int status = child.reap();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    EXPECT_EQ(readFile(record), "TERM\n");
}

} // namespace
} // namespace ruvo
