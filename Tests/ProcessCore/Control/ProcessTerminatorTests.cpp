/*
 * Tests ProcessTerminator with real processes from the control test child. terminate takes an
 * item's member references and optional process group; it sends SIGTERM, waits up to the grace
 * period and then sends SIGKILL to what is left, or with zero grace kills at once without SIGTERM.
 * It returns exited when every target has gone by itself and killed when it had to kill. Start
 * dates in the references keep a reused pid from being signalled. A group is signalled only when
 * it is not the caller's and holds a target. A stop token ends the wait with Cancelled, and the
 * grace period comes from preferences, clamped or defaulted.
 */
#include "ProcessCore/Control/ControlTestSupport.h"
#include "ProcessCore/Control/ProcessTerminator.h"
#include "Support/TemporaryFolder.h"

#include "Platform/Preferences.h"

#include <cmath>
#include <limits>
#include <thread>

namespace ruvo {
namespace {

using Outcome = ProcessTerminator::Outcome;
using ruvo::testing::ControlChild;
using ruvo::testing::TemporaryFolder;

// Marks the item running, since the terminator is exercised here as it would be for a live item.
DetectedItem itemOf(std::vector<ProcessReference> members, std::optional<int32_t> group = std::nullopt) {
    DetectedItem item;
    item.members = std::move(members);
    item.processGroupID = group;
    item.isRunning = true;
    return item;
}

bool killedBy(int status, int signal) { return WIFSIGNALED(status) && WTERMSIG(status) == signal; }

// For children that end on SIGTERM: the stop returns as soon as they have gone, so this only bounds
// how long a loaded machine may take to run their exit.
constexpr double exitGrace = 5.0;

TEST(ProcessTerminator, ChildIgnoringTermIsKilledAfterTheGracePeriod) {
    ControlChild child({"ignore-term"});
    ASSERT_TRUE(child.isReady());
    EXPECT_EQ(ProcessTerminator(0.3).terminate(itemOf({child.reference()})), Outcome::killed);
    EXPECT_TRUE(killedBy(child.reap(), SIGKILL));
}

TEST(ProcessTerminator, ChildLeavingOnTermHasExited) {
    ControlChild child({"exit-on-term", "300"});
    ASSERT_TRUE(child.isReady());
    // The child exits 0.3 s after SIGTERM, well inside the 5 s grace, so no kill is needed and the
    // exit status is 0.
    EXPECT_EQ(ProcessTerminator(5.0).terminate(itemOf({child.reference()})), Outcome::exited);
    int status = child.reap();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(ProcessTerminator, ForcedStopSendsNoTerm) {
    TemporaryFolder folder;
    std::string record = folder / "signals";
    ControlChild child({"record-term", record});
    ASSERT_TRUE(child.isReady());
    // Zero grace skips SIGTERM altogether, so the record file stays empty.
    EXPECT_EQ(ProcessTerminator(0.0).terminate(itemOf({child.reference()})), Outcome::killed);
    EXPECT_TRUE(killedBy(child.reap(), SIGKILL));
    EXPECT_EQ(ruvo::testing::readFile(record), "");
}

TEST(ProcessTerminator, PoliteStopSendsTermFirst) {
    TemporaryFolder folder;
    std::string record = folder / "signals";
    ControlChild child({"record-term", record});
    ASSERT_TRUE(child.isReady());
    EXPECT_EQ(ProcessTerminator(0.3).terminate(itemOf({child.reference()})), Outcome::killed);
    EXPECT_TRUE(killedBy(child.reap(), SIGKILL));
    EXPECT_EQ(ruvo::testing::readFile(record), "TERM\n");
}

TEST(ProcessTerminator, ReusedPidIsNeverSignalled) {
    ControlChild child({"ignore-term"});
    ASSERT_TRUE(child.isReady());
    // Start dates 1 s later, 2 ms earlier and 1.1 ms later all count as another process, so no
    // signal is sent; the named group is the child's pid, which the child does not lead.
    for (double offset : {1.0, -0.002, 0.0011}) {
        ProcessReference stale = child.reference();
        stale.startDate = stale.startDate.adding(offset);
        EXPECT_EQ(ProcessTerminator(0.0).terminate(itemOf({stale}, child.pid())), Outcome::exited);
    }
    EXPECT_TRUE(child.isRunning());
}

TEST(ProcessTerminator, NothingToStopSendsNothing) {
    pid_t gone;
    Date goneStart;
    {
        ControlChild child({"exit-on-term", "0"});
        ASSERT_TRUE(child.isReady());
        gone = child.pid();
        goneStart = child.reference().startDate;
        ::kill(gone, SIGTERM);
        child.reap();
    }
    auto self = ruvo::testing::referenceOf(::getpid());
    auto init = ruvo::testing::referenceOf(1);
    ASSERT_TRUE(self);
    // The members are the reaped child, the test process, pid 0 and init when it can be seen, and
    // the group is the test's own, so only the skip rules keep a zero grace from killing them.
    std::vector<ProcessReference> members = {{gone, goneStart}, *self, {0, Date{0}}};
    if (init) members.push_back(*init);
    // Grace zero would SIGKILL at once; the test process itself must come through untouched.
    EXPECT_EQ(ProcessTerminator(0.0).terminate(itemOf(members, ::getpgrp())), Outcome::exited);
    // An empty member list counts as nothing to stop and returns exited.
    EXPECT_EQ(ProcessTerminator(0.0).terminate(itemOf({})), Outcome::exited);
}

TEST(ProcessTerminator, GrandchildInTheItemsOwnGroupDiesToo) {
    ControlChild child({"own-group-with-child"});
    ASSERT_TRUE(child.isReady());
    auto grandchild = child.grandchildReference();
    ASSERT_TRUE(grandchild);
    // The grandchild keeps the default SIGTERM action and sits in the leader's group, so a SIGTERM
    // to the group ends it too.
    ASSERT_TRUE(ruvo::testing::eventually([&] { return ::getpgid(grandchild->pid) == child.pid(); }));
    ASSERT_TRUE(ProcessTerminator::isAlive(*grandchild));
    // Only the leader is a member; the group takes the grandchild with it.
    EXPECT_EQ(ProcessTerminator(exitGrace).terminate(itemOf({child.reference()}, child.pid())), Outcome::exited);
    EXPECT_TRUE(killedBy(child.reap(), SIGTERM));
    EXPECT_TRUE(ruvo::testing::eventually([&] { return !ProcessTerminator::isAlive(*grandchild); }));
}

// The live processes of this user in a group, as the test sees them.
std::vector<ProcessReference> processesInGroup(pid_t group) {
    std::vector<ProcessReference> found;
    for (int32_t pid : LibProc::userPIDs(::getuid()))
        if (auto info = LibProc::bsdInfo(pid); info && !info->isZombie && info->processGroupID == group)
            found.push_back({pid, info->startDate});
    return found;
}

// Kills what a failed test left of the processes it started.
struct KillLeftovers {
    std::vector<ProcessReference> processes;
    ~KillLeftovers() {
        for (const auto& process : processes)
            if (ProcessTerminator::isAlive(process)) ::kill(process.pid, SIGKILL);
    }
};

TEST(ProcessTerminator, GroupProcessesThatIgnoreTermAreKilledAfterTheLeaderLeft) {
    ControlChild leader({"own-group-with-children", "5", "ignore-term"});
    ASSERT_TRUE(leader.isReady());
    KillLeftovers started{processesInGroup(leader.pid())};
    // The leader and its five grandchildren make six processes in the group.
    ASSERT_EQ(started.processes.size(), 6u);
    // Only the leader is a member, as when the rest started after the last refresh.
    EXPECT_EQ(ProcessTerminator(0.3).terminate(itemOf({leader.reference()}, leader.pid())), Outcome::killed);
    EXPECT_TRUE(killedBy(leader.reap(), SIGTERM));
    for (const auto& process : started.processes)
        EXPECT_TRUE(ruvo::testing::eventually([&] { return !ProcessTerminator::isAlive(process); })) << process.pid;
}

TEST(ProcessTerminator, StopHasExitedOnlyWhenTheWholeGroupHasLeft) {
    // The three grandchildren exit 300 ms after SIGTERM and the leader dies at once; exited is
    // returned only after all four have gone, which is checked right after terminate returns.
    ControlChild leader({"own-group-with-children", "3", "exit-on-term", "300"});
    ASSERT_TRUE(leader.isReady());
    KillLeftovers started{processesInGroup(leader.pid())};
    ASSERT_EQ(started.processes.size(), 4u);
    EXPECT_EQ(ProcessTerminator(5.0).terminate(itemOf({leader.reference()}, leader.pid())), Outcome::exited);
    for (const auto& process : started.processes) EXPECT_FALSE(ProcessTerminator::isAlive(process)) << process.pid;
    EXPECT_TRUE(killedBy(leader.reap(), SIGTERM));
}

TEST(ProcessTerminator, GroupSharedWithTheCallerIsNeverSignalled) {
    ControlChild child({"shared-group-with-child"});
    ASSERT_TRUE(child.isReady());
    auto grandchild = child.grandchildReference();
    ASSERT_TRUE(grandchild);
    ASSERT_EQ(::getpgid(grandchild->pid), ::getpgrp());
    // Signalling this group would take down the test process as well.
    EXPECT_EQ(ProcessTerminator(exitGrace).terminate(itemOf({child.reference()}, ::getpgrp())), Outcome::exited);
    EXPECT_TRUE(killedBy(child.reap(), SIGTERM));
    EXPECT_TRUE(ProcessTerminator::isAlive(*grandchild));
}

TEST(ProcessTerminator, GroupWithoutAnyTargetInItIsLeftAlone) {
    ControlChild leader({"own-group-with-child"});
    ControlChild member({"exit-on-term", "0"});
    ASSERT_TRUE(leader.isReady());
    ASSERT_TRUE(member.isReady());
    // The item names the leader's group, but none of its targets is in that group any more.
    EXPECT_EQ(ProcessTerminator(exitGrace).terminate(itemOf({member.reference()}, leader.pid())), Outcome::exited);
    EXPECT_TRUE(leader.isRunning());
    EXPECT_TRUE(ProcessTerminator::isAlive(*leader.grandchildReference()));
}

TEST(ProcessTerminator, CancellationEndsTheWaitWithoutKilling) {
    TemporaryFolder folder;
    std::string record = folder / "signals";
    ControlChild child({"record-term", record});
    ASSERT_TRUE(child.isReady());
    std::stop_source cancel;
    bool cancelled = false;
    // terminate waits on this thread for up to 30 s, so the main thread can cancel while that wait
    // is going on.
    std::jthread stopper([&] {
        try {
            ProcessTerminator(30.0).terminate(itemOf({child.reference()}), cancel.get_token());
        } catch (const ProcessTerminator::Cancelled&) {
            cancelled = true;
        }
    });
    // Waiting for the recorded TERM makes sure the cancellation arrives during the grace wait and
    // not before the signal.
    EXPECT_TRUE(ruvo::testing::eventually([&] { return ruvo::testing::readFile(record) == "TERM\n"; }));
    cancel.request_stop();
    stopper.join();
    EXPECT_TRUE(cancelled);
    // Cancelling threw Cancelled before any SIGKILL, so the child, which ignores TERM apart from
    // recording it, is still running.
    EXPECT_TRUE(child.isRunning());
}

class GracePeriodTest : public ::testing::Test {
protected:
    GracePeriodTest() : preferences(folder / "preferences.json") {}
    TemporaryFolder folder;
    Preferences preferences;
};

TEST_F(GracePeriodTest, ConfiguredValue) {
    // With nothing stored, the default is 5 seconds.
    EXPECT_EQ(ProcessTerminator::configuredGracePeriod(preferences), 5.0); // unset
    // Positive numbers are kept, and values above 3600 become 3600 (7200 gives 3600). Zero,
    // negatives, strings, booleans, null and 1e300 all give the default of 5.
    const std::pair<nlohmann::json, double> cases[] = {
        {2.5, 2.5},     {0, 5.0},     {-3, 5.0},    {"3", 5.0},   {true, 5.0},
        {nullptr, 5.0}, {7200, 3600}, {3600, 3600}, {1e300, 5.0}, {0.05, 0.05},
    };
    for (const auto& [stored, expected] : cases) {
        ASSERT_TRUE(preferences.set(std::string(ProcessTerminator::gracePeriodKey), stored));
        EXPECT_EQ(ProcessTerminator::configuredGracePeriod(preferences), expected) << stored;
    }
}

TEST_F(GracePeriodTest, OverrideAndStandardPreferences) {
    ruvo::testing::ScopedEnvironment environment;
    environment.set("XDG_CONFIG_HOME", folder / "config");
    ASSERT_TRUE(Preferences::standard().set("stopGracePeriod", 2.5));
    // A shared copy of the standard preferences, read after 2.5 was stored, for the terminator to
    // hold.
    auto standard = std::make_shared<const Preferences>(Preferences::standard());
    EXPECT_EQ(ProcessTerminator::configuredGracePeriod(*standard), 2.5);
    // An override replaces the preference and is kept even when it is 0 or -1, unlike a stored
    // value; 7200 becomes 3600, while infinity, NaN and 1e12 fall back to the stored 2.5.
    const std::pair<std::optional<double>, double> cases[] = {
        {std::nullopt, 2.5},
        {0.0, 0.0},
        {-1.0, -1.0},
        {0.3, 0.3},
        {7200.0, 3600.0},
        {std::numeric_limits<double>::infinity(), 2.5},
        {std::numeric_limits<double>::quiet_NaN(), 2.5},
        {1e12, 2.5},
    };
    for (const auto& [override, expected] : cases)
        EXPECT_EQ(ProcessTerminator(standard, override).effectiveGracePeriod(), expected) << override.value_or(-99);
}

} // namespace
} // namespace ruvo
