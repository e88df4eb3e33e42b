/*
 * Tests how WidgetBridge mirrors the application model into a shared container for the widget and
 * carries out the commands the widget leaves there. The container holds a snapshot.json file, a
 * heartbeat file and a commands folder. WidgetBridgeTest hooks the model's change callback to
 * publish, so a registry->setItems followed by refresh is the usual way to trigger a write.
 * Commands are enqueued as files and announced by a Darwin notification or by commandsPosted, and
 * runUntil pumps the event loop until the scripted registry reports the stops.
 * WidgetBesideTheBridgeTest puts the model, the bridge and a WidgetHost on one SharedTime, so
 * heartbeat timeouts and reload requests can be traced step by step. The last test checks the
 * static conversions from rows and groups into widget records.
 */
#include "App/WidgetBridge.h"
#include "Base/UniqueFd.h"
#include "SharedState/DarwinNotification.h"
#include "SharedState/SharedConstants.h"
#include "Widget/WidgetHost.h"

#include "AppModel/ModelTestSupport.h"
#include "Support/Files.h"
#include "Support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace ruvo {
namespace {

namespace fs = std::filesystem;
using testing::makeItem;

class WidgetBridgeTest : public testing::ModelTest {
protected:
    // The model is made first because the hook below captures it, and every test's bridge
    // publishes from this same hook.
    WidgetBridgeTest() {
        makeModel();
        // As the application's change hook does.
        model->setOnChange([this](const std::vector<AppModel::Row>&) {
            // The bridge is null until makeBridge, so model changes made before that publish
            // nothing.
            if (bridge) bridge->publish();
        });
    }

    // A nullopt store gives a bridge with no container. The options let tests count reload
    // requests and record, in call order, each pid passed to activate.
    void makeBridge(std::optional<SharedStore> over) {
        WidgetBridgeOptions options;
        options.clock = clock;
        // In these tests this rises once per snapshot write that succeeds. In the side-by-side
        // tests it also rises for a heartbeat that follows a late or failed one.
        options.reloadTimelines = [this] { ++reloads; };
        options.activate = [this](int32_t pid) {
            activated.push_back(pid);
            // Whatever this returns is what focusSession reports, so a test can flip
            // activationSucceeds to see a failed activation.
            return activationSucceeds;
        };
        bridge = std::make_unique<WidgetBridge>(*model, std::move(over), options);
    }
    void makeBridge() { makeBridge(SharedStore(container)); }
    // A started bridge over a model that shows these items, once the commands left before it have run.
    void startBridgeOver(std::vector<DetectedItem> items) {
        // Items are set before the bridge exists, and the first publish happens on refresh. start
        // then begins the heartbeat and the command handling.
        registry->setItems(std::move(items));
        makeBridge();
        refresh();
        bridge->start();
        // ASSERT inside a void helper only leaves the helper, which is why callers wrap it in
        // ASSERT_NO_FATAL_FAILURE. A nonempty heartbeat file is taken as the sign that start has
        // run.
        ASSERT_TRUE(testing::runUntil([&] { return !heartbeat().empty(); }));
    }

    // The snapshot file's identity: every atomic write puts a new file in place.
    ino_t snapshotInode() const {
        struct stat st {};
        // Returns 0 when the file is missing, so ASSERT_NE(first, 0u) also checks that the file
        // exists. An unchanged inode shows that no write replaced the file.
        return ::stat((container + "/snapshot.json").c_str(), &st) == 0 ? st.st_ino : 0;
    }
    std::string heartbeat() const { return testing::readFile(container + "/heartbeat"); }
    // Writes the same date through a separate store in a probe folder and reads the text back.
    // Comparisons therefore never depend on how a heartbeat date is formatted.
    std::string heartbeatText(Date date) const {
        SharedStore probe(folder.makeFolder("probe"));
        probe.touchHeartbeat(date);
        return testing::readFile(folder / "probe/heartbeat");
    }
    bool commandsFolderEmpty() const {
        // A missing folder and an empty one both count as every command having been consumed.
        return !fs::exists(container + "/commands") || fs::is_empty(container + "/commands");
    }

    void enqueue(const std::string& itemID, WidgetCommand::Action action, double issuedAt) {
        // Each command gets a fresh Uuid. issuedAt, not the order of the calls, decides when the
        // command runs.
        SharedStore(container).enqueue(WidgetCommand(itemID, action, Uuid::random(), Date{issuedAt}));
    }

    // startBridge asserts that the app group store resolves to exactly this path, so the two must
    // stay in step.
    std::string container = folder / "data/QX4TM2WZ7K.com.kesp.ruvo";
    // Goes before the fixture's model.
    std::unique_ptr<WidgetBridge> bridge;
    int reloads = 0;
    std::vector<int32_t> activated;
    // Read at each activation, so a change takes effect from the next focusSession call.
    bool activationSucceeds = true;
    testing::LogCapture log;
};

TEST_F(WidgetBridgeTest, OneWritePerChangeOfWhatTheWidgetShows) {
    makeBridge();
    // The third argument is not part of the id: the row built with 12 still matches
    // makeItem("web", node).id.
    registry->setItems({makeItem("web", ProcessCategory::node, 11, {3000}, Date{1'650'000'000}), makeItem("db")});
    refresh();
    // refresh fires the change hook, which publishes once and asks for one reload.
    ASSERT_EQ(reloads, 1);
    ino_t first = snapshotInode();
    ASSERT_NE(first, 0u);
    WidgetSnapshot written = SharedStore(container).readSnapshot();
    // updatedAt is the clock's time at the write, and pt-BR follows from the model's Portuguese
    // language.
    EXPECT_EQ(written.updatedAt, clock->now());
    EXPECT_EQ(written.language, "pt-BR");
    ASSERT_EQ(written.items.size(), 2u);
    // Running items by title in plain string order.
    EXPECT_EQ(written.items[0].id, makeItem("db").id);
    EXPECT_EQ(written.items[1].id, makeItem("web", ProcessCategory::node).id);
    EXPECT_EQ(written.items[1].port, 3000);
    EXPECT_EQ(written.items[1].startedAt, Date{1'650'000'000});
    EXPECT_EQ(heartbeat(), heartbeatText(clock->now())) << "a written snapshot touches the heartbeat";

    // The model changes (another process behind the same item) but nothing the widget shows does.
    registry->setItems({makeItem("web", ProcessCategory::node, 12, {3000}, Date{1'650'000'000}), makeItem("db")});
    // The clock moves 5 s, so a new updatedAt alone would differ. That it is not written shows
    // that time is not counted as a change.
    clock->advance(5);
    refresh();
    // refresh has already published through the hook, and this second publish of the same content
    // must not write either.
    bridge->publish();
    EXPECT_EQ(reloads, 1);
    EXPECT_EQ(snapshotInode(), first);

    // A visible change is written once.
    registry->setItems(
        {makeItem("web", ProcessCategory::node, 12, {3000}, Date{1'650'000'000}), makeItem("db"), makeItem("cache")});
    refresh();
    // refresh and publish both publish here, yet reloads go from 1 to 2, not 3.
    bridge->publish();
    EXPECT_EQ(reloads, 2);
    EXPECT_NE(snapshotInode(), first);
    EXPECT_EQ(SharedStore(container).readSnapshot().items.size(), 3u);
}

TEST_F(WidgetBridgeTest, RunningItemsComeFirstThenTitlesInComposedScalarOrder) {
    makeBridge();
    // "e" with a combining accent composes to U+00E9, which orders after "f" (the title itself is kept as
    // written); stopped items follow the running ones whatever their titles.
    registry->setItems({testing::stopped(makeItem("aaa")), makeItem("e\u0301clair"), makeItem("fig"), makeItem("Zed")});
    refresh();
    WidgetSnapshot written = SharedStore(container).readSnapshot();
    std::vector<std::string> titles;
    for (const auto& item : written.items) titles.push_back(item.title);
    // Byte order puts uppercase "Z" (0x5A) before "f" (0x66), and the composed U+00E9 sorts after
    // both. The stopped "aaa" comes last.
    EXPECT_EQ(titles, (std::vector<std::string>{"Zed", "fig", "e\u0301clair", "aaa"}));
}

TEST_F(WidgetBridgeTest, AFailedWriteIsTriedAgainOnceWritingWorksAgain) {
    makeBridge();
    // Something that is not a file where the snapshot goes: every write fails, also for root.
    fs::create_directories(container + "/snapshot.json/blocked");
    registry->setItems({makeItem("api")});
    refresh();
    // A failed write leaves lastPublished empty, so the same content still counts as unpublished
    // and is tried again.
    EXPECT_EQ(reloads, 0);
    EXPECT_FALSE(bridge->lastPublished().has_value());
    EXPECT_EQ(log.countContaining("com.kesp.ruvo.widget", "snapshot write failed: "), 1);

    // Write access back, and the same content is published at the next chance.
    fs::remove_all(container + "/snapshot.json");
    // The model has not changed, but a publish with nothing recorded as published writes now.
    bridge->publish();
    EXPECT_EQ(reloads, 1);
    ASSERT_EQ(SharedStore(container).readSnapshot().items.size(), 1u);
    EXPECT_EQ(SharedStore(container).readSnapshot().items[0].title, "api");
}

TEST_F(WidgetBridgeTest, TheHeartbeatRetriesAFailedWriteAndStaysFresh) {
    makeBridge();
    fs::create_directories(container + "/snapshot.json/blocked");
    // Started before any item exists. The first heartbeat is written even though the snapshot path
    // is blocked.
    bridge->start();
    ASSERT_TRUE(testing::runUntil([&] { return heartbeat() == heartbeatText(clock->now()); }));
    Date started = clock->now();
    registry->setItems({makeItem("api")});
    // This publish fails too, so no reload is asked for.
    refresh();
    ASSERT_EQ(reloads, 0);

    fs::remove_all(container + "/snapshot.json");
    clock->advance(29.9);
    // A predicate that is never true just pumps events for 20 ms.
    testing::runUntil([] { return false; }, std::chrono::milliseconds(20));
    EXPECT_EQ(heartbeat(), heartbeatText(started)) << "not before its 30 seconds";
    EXPECT_EQ(reloads, 0);

    // 29.9 + 0.1 reaches the 30-second tick, which rewrites the heartbeat and retries the pending
    // snapshot.
    clock->advance(0.1);
    ASSERT_TRUE(testing::runUntil([&] { return heartbeat() == heartbeatText(clock->now()); }));
    EXPECT_EQ(reloads, 1);
    EXPECT_EQ(SharedStore(container).appStatus(clock->now()), SharedStore::AppStatus::running);

    // The next tick only touches the heartbeat, since the snapshot on disk already matches.
    clock->advance(30);
    ASSERT_TRUE(testing::runUntil([&] { return heartbeat() == heartbeatText(clock->now()); }));
    EXPECT_EQ(reloads, 1) << "the same content is not written again";
}

TEST_F(WidgetBridgeTest, CommandsRunOldestFirstAndUnknownTargetsDoNothing) {
    ASSERT_NO_FATAL_FAILURE(startBridgeOver({makeItem("a"), makeItem("b"), makeItem("c")}));

    std::string a = makeItem("a").id, b = makeItem("b").id, c = makeItem("c").id;
    // Enqueued out of order. By issuedAt the stops run a (1001), c (1002), b (1003); the start of
    // "ghost" at 999 and the unknown targets do nothing.
    enqueue(b, WidgetCommand::Action::stop, 1003);
    enqueue(a, WidgetCommand::Action::stop, 1001);
    enqueue("nothing-of-that-name", WidgetCommand::Action::stop, 1000);
    enqueue("group:not-a-uuid", WidgetCommand::Action::stop, 1002);
    enqueue("group:" + Uuid::random().string(), WidgetCommand::Action::stop, 1002.5);
    enqueue(c, WidgetCommand::Action::stop, 1002);
    enqueue("ghost", WidgetCommand::Action::start, 999);
    // A real notification, heard because start has made the bridge listen.
    DarwinNotification::post(SharedConstants::commandNotification);

    ASSERT_TRUE(testing::runUntil([&] { return registry->stopped().size() == 3; }));
    // c and "group:not-a-uuid" share 1002, but only c has any effect, so the tie does not change
    // this order.
    EXPECT_EQ(registry->stopped(), (std::vector<std::string>{a, c, b})) << "polite stops, oldest first";
    EXPECT_TRUE(commandsFolderEmpty());
    EXPECT_EQ(log.count("com.kesp.ruvo.widget", "widget command stop nothing-of-that-name"), 1);
    EXPECT_EQ(log.count("com.kesp.ruvo.widget", "widget command stop group:not-a-uuid"), 1);

    EXPECT_TRUE(registry->started().empty());
}

TEST_F(WidgetBridgeTest, ACommandFileAboveTheBoundIsRemovedUnreadAndLongTargetsAreLoggedCut) {
    ASSERT_NO_FATAL_FAILURE(startBridgeOver({makeItem("a")}));

    // 1 GB that would cost a gigabyte if read, and a command whose target is as long as a file may hold.
    fs::create_directories(container + "/commands");
    // The name is 200 characters, and the log keeps only the first 80 followed by an ellipsis.
    std::string sparse = container + "/commands/" + std::string(200, 'n') + ".json";
    {
        // UniqueFd closes the descriptor at the end of this scope, before the bridge is told of
        // any command.
        UniqueFd fd(::open(sparse.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
        // 1 << 30 is 1,073,741,824 bytes of sparse file, far above the 65536-byte bound, and no
        // data is written.
        ASSERT_EQ(::ftruncate(fd.get(), off_t(1) << 30), 0);
    }
    // 60 × 1024 = 61,440 characters, so the command file stays under the bound and is read. Its
    // logged target is cut to 80.
    std::string longTarget(60 * 1024, 'x');
    enqueue(longTarget, WidgetCommand::Action::start, 1000);
    enqueue(makeItem("a").id, WidgetCommand::Action::stop, 1001);
    DarwinNotification::post(SharedConstants::commandNotification);

    ASSERT_TRUE(testing::runUntil([&] { return registry->stopped().size() == 1; }));
    EXPECT_TRUE(commandsFolderEmpty());
    EXPECT_EQ(log.count("com.kesp.ruvo.widget", "widget command file " + std::string(80, 'n') +
                                                    "\u2026 is larger than 65536 bytes; removed unread"),
              1);
    EXPECT_EQ(log.count("com.kesp.ruvo.widget", "widget command start " + std::string(80, 'x') + "\u2026"), 1);
    // Every captured line must stay under 300 characters, whatever the sizes of the names and
    // targets.
    for (const auto& line : log.lines()) EXPECT_LT(line.message.size(), 300u) << line.message.substr(0, 300);
    EXPECT_TRUE(registry->started().empty());
}

TEST_F(WidgetBridgeTest, AGroupCommandReachesTheGroupsMembers) {
    registry->setItems({makeItem("a"), makeItem("b"), makeItem("c")});
    makeBridge();
    refresh();
    std::string b = makeItem("b").id, c = makeItem("c").id;
    // Returns the new group's Uuid, or nothing on failure. Its string form makes the "group:"
    // target.
    auto group = model->createGroupWithMembers({b, c});
    ASSERT_TRUE(group);
    bridge->start();
    enqueue("group:" + group->string(), WidgetCommand::Action::stop, 1000);
    DarwinNotification::post(SharedConstants::commandNotification);
    ASSERT_TRUE(testing::runUntil([&] { return registry->stopped().size() == 2; }));
    auto stopped = registry->stopped();
    // Compared as sets because the order in which members stop is not part of the contract tested.
    EXPECT_EQ(std::set<std::string>(stopped.begin(), stopped.end()), (std::set<std::string>{b, c}));
    EXPECT_TRUE(registry->started().empty());
}

TEST_F(WidgetBridgeTest, CommandsLeftWhileNotRunningRunOnceAtStart) {
    registry->setItems({makeItem("a")});
    makeBridge();
    refresh();
    // Written before start and never announced, so only the read that start makes can find it.
    enqueue(makeItem("a").id, WidgetCommand::Action::stop, 1000);
    bridge->start();
    ASSERT_TRUE(testing::runUntil([&] { return registry->stopped().size() == 1; }));
    EXPECT_TRUE(commandsFolderEmpty());
    // A later 30-second tick must not run it again, since it was removed when it ran.
    clock->advance(30);
    testing::runUntil([] { return false; }, std::chrono::milliseconds(20));
    EXPECT_EQ(registry->stopped().size(), 1u);
}

TEST_F(WidgetBridgeTest, AFloodOfNotificationsCostsOneReadOfTheFolderAndMissesNoCommand) {
    ASSERT_NO_FATAL_FAILURE(startBridgeOver({makeItem("a")}));
    // The count of command-folder reads, taken after start so the flood is measured alone.
    const int reads = bridge->commandReads();

    // As the notification's thread tells them, all before the main thread turns again; a command comes mid-flood.
    std::string a = makeItem("a").id;
    std::thread flood([&] {
        for (int i = 0; i < 100000; ++i) {
            if (i == 50000) enqueue(a, WidgetCommand::Action::stop, 1000);
            // Called 100,000 times from another thread. The command enqueued at 50,000 must still
            // be found by the one read these calls lead to.
            bridge->commandsPosted();
        }
    });
    // Joined before the main thread turns, so every post is already pending when the event loop
    // runs.
    flood.join();
    ASSERT_TRUE(testing::runUntil([&] { return registry->stopped().size() == 1; }));
    // Whatever the flood handed to the main thread has run by now.
    QCoreApplication::processEvents();
    EXPECT_EQ(registry->stopped(), std::vector<std::string>{a});
    EXPECT_EQ(bridge->commandReads() - reads, 1);
    EXPECT_TRUE(commandsFolderEmpty());
}

TEST_F(WidgetBridgeTest, ACommandToldWhileAnotherStopIsHeldIsReadAtOnceAndCarriedOutBeforeIt) {
    ASSERT_NO_FATAL_FAILURE(startBridgeOver({makeItem("a"), makeItem("b"), makeItem("c")}));

    // A server slow to go: its stop waits out the grace period.
    std::string a = makeItem("a").id, b = makeItem("b").id, c = makeItem("c").id;
    // Holds back the answer to a's stop, so a's drain stays waiting until released.
    registry->holdStop(a, true);
    enqueue(a, WidgetCommand::Action::stop, 1000);
    enqueue(c, WidgetCommand::Action::stop, 1002);
    // One read picks up a (1000) and c (1002). a goes out first and is held, and c waits behind
    // it.
    bridge->commandsPosted();
    ASSERT_TRUE(testing::runUntil([&] { return registry->stopped().size() == 1; }));
    const int reads = bridge->commandReads();

    // The next tap is read at once, with a read of its own, and carried out while the stop of a still waits; c,
    // read with a, waits behind it in its own drain.
    enqueue(b, WidgetCommand::Action::stop, 1001);
    // Three posts, and only one further read.
    for (int i = 0; i < 3; ++i) bridge->commandsPosted();
    // b's stop is answered while a's is still held.
    ASSERT_TRUE(testing::runUntil([&] { return registry->controlAnswered() == 1; }));
    EXPECT_EQ(registry->stopped(), (std::vector<std::string>{a, b}));
    EXPECT_EQ(bridge->commandReads(), reads + 1);
    EXPECT_TRUE(commandsFolderEmpty());

    registry->holdStop(a, false);
    // Releasing a lets its answer come, then c's: three answers in all.
    ASSERT_TRUE(testing::runUntil([&] { return registry->controlAnswered() == 3; }));
    EXPECT_EQ(registry->stopped(), (std::vector<std::string>{a, b, c})) << "each command once";
    // Pumps anything left queued, to show that nothing runs twice and no extra read follows.
    QCoreApplication::processEvents();
    EXPECT_EQ(registry->stopped().size(), 3u);
    EXPECT_EQ(bridge->commandReads(), reads + 1);
}

TEST_F(WidgetBridgeTest, ACommandWrittenDuringAFloodOfRealNotificationsIsCarriedOut) {
    ASSERT_NO_FATAL_FAILURE(startBridgeOver({makeItem("a")}));
    ASSERT_TRUE(bridge->isListening());

    std::string a = makeItem("a").id;
    // Atomic because the main thread reads it while the flood thread sets it.
    std::atomic<bool> posted{false};
    std::thread flood([&] {
        for (int i = 0; i < 20000; ++i) {
            if (i == 10000) enqueue(a, WidgetCommand::Action::stop, 1000);
            DarwinNotification::post(SharedConstants::commandNotification);
        }
        posted = true;
    });
    bool stopped =
        testing::runUntil([&] { return posted && registry->stopped().size() == 1; }, std::chrono::seconds(60));
    // Joined whether or not the wait succeeded, so the thread never outlives the captures it uses.
    flood.join();
    ASSERT_TRUE(stopped);
    EXPECT_EQ(registry->stopped(), std::vector<std::string>{a});
    EXPECT_TRUE(commandsFolderEmpty());
}

TEST_F(WidgetBridgeTest, WithoutAContainerTheLinkStaysOffAndSaysSoOnce) {
    makeBridge(std::nullopt);
    bridge->start();
    registry->setItems({makeItem("a")});
    refresh();
    // Two publishes (through refresh and here) and one start, yet one log line, no reload and no
    // container on disk.
    bridge->publish();
    EXPECT_EQ(reloads, 0);
    EXPECT_FALSE(bridge->isListening());
    EXPECT_EQ(log.count("com.kesp.ruvo.widget", "App Group container unavailable; widget disabled"), 1);
    EXPECT_FALSE(fs::exists(container));
}

TEST_F(WidgetBridgeTest, ClaudeSessionsArePublishedLiveAndThoseWaitingForApprovalFirst) {
    auto session = [](std::string id, ClaudeSession::State state, std::optional<std::string> title, bool live) {
        ClaudeSession s(std::move(id), state);
        s.sessionID = "sid-" + s.id;
        s.title = std::move(title);
        s.workingDirectory = "/home/me/project-" + s.id;
        // Only sessions given a process count as live. Session 3 is dropped as not live and
        // session 4 because it has ended.
        if (live) s.process = ProcessReference{100, Date{1'600'000'000}};
        return s;
    };
    RegistrySnapshot snapshot;
    snapshot.claudeSessions = {session("1", ClaudeSession::State::working, "Fix the build", true),
                               session("2", ClaudeSession::State::needsApproval, std::nullopt, true),
                               session("3", ClaudeSession::State::waitingForInput, "gone", false),
                               session("4", ClaudeSession::State::ended, "over", true)};
    registry->setSnapshot(snapshot);
    makeBridge();
    refresh();
    bridge->publish();
    auto sessions = SharedStore(container).readSnapshot().sessions;
    ASSERT_EQ(sessions.size(), 2u);
    // The session waiting for approval comes first. With no title it uses the last component of
    // its working directory, which is also the third field.
    EXPECT_EQ(sessions[0], (WidgetSession{"sid-2", "project-2", "project-2", WidgetSession::State::needsApproval}));
    EXPECT_EQ(sessions[1], (WidgetSession{"sid-1", "Fix the build", "project-1", WidgetSession::State::working}));
}

TEST_F(WidgetBridgeTest, FocusingASessionActivatesItsTerminal) {
    ClaudeSession withTerminal("pid-7", ClaudeSession::State::working);
    // This session has no sessionID, so it is reached by its id "pid-7".
    withTerminal.terminalPID = 4321;
    ClaudeSession withoutTerminal("pid-8", ClaudeSession::State::working);
    withoutTerminal.sessionID = "abc def";
    RegistrySnapshot snapshot;
    snapshot.claudeSessions = {withTerminal, withoutTerminal};
    registry->setSnapshot(snapshot);
    makeBridge();
    refresh();

    EXPECT_TRUE(bridge->focusSession("pid-7"));
    EXPECT_EQ(activated, std::vector<int32_t>{4321});
    // Found by its session id, but it has no terminal pid.
    EXPECT_FALSE(bridge->focusSession("abc def")) << "no terminal";
    EXPECT_FALSE(bridge->focusSession("pid-8")) << "its link key is the session id";
    EXPECT_FALSE(bridge->focusSession("unknown"));
    activationSucceeds = false;
    // activate is still called, so activated grows to 2, but the failure makes focusSession return
    // false.
    EXPECT_FALSE(bridge->focusSession("pid-7"));
    EXPECT_EQ(activated.size(), 2u);
}

// One time for the application and the widget beside it: the application's pauses end and the widget host's alarm
// fires as it passes, each at its own moment.
class SharedTime final : public ModelClock, public WidgetClock {
public:
    Date now() const override { return now_; }
    double uptime() const override { return uptime_; }
    // As the system's alarm, never later than its longest wait.
    void setAlarm(Date when, std::function<void()> fire) override {
        // A null fire clears the alarm. Otherwise the alarm is pulled in to no later than now plus
        // maximumWait.
        alarm_ = fire ? std::optional(std::min(when, now_.adding(maximumWait))) : std::nullopt;
        fire_ = std::move(fire);
    }

    // Both programs run on.
    void advance(double seconds) { runTo(uptime_ + seconds, true); }
    // The application stands still (a hang, a stop by a signal) while the widget runs on; the pauses that came due
    // meanwhile end when it goes on.
    void stopApplication(double seconds) {
        // With applicationRuns false, only the widget's alarm fires during the stop. Pauses that
        // came due end all at once afterwards.
        runTo(uptime_ + seconds, false);
        resumeDuePauses();
    }

protected:
    // Nothing to do, because runTo asks earliestEnd afresh on every turn.
    void earliestEndChanged(std::optional<double>) override {}

private:
    // Steps to whichever comes first, a pause end or the alarm, up to target. A pause wins a tie,
    // and each event may set new ones, so the loop asks again.
    void runTo(double target, bool applicationRuns) {
        for (;;) {
            std::optional<double> pause = applicationRuns ? earliestEnd() : std::nullopt;
            // Converts the alarm's date to uptime. With now at 1,700,000,000 and uptime 1000, an
            // alarm 30 s ahead lands at 1030.
            std::optional<double> alarm = alarm_ ? std::optional(uptime_ + alarm_->since(now_)) : std::nullopt;
            if (pause && *pause <= target && (!alarm || *pause <= *alarm)) {
                // An event already past due does not move time backwards.
                moveTo(std::max(*pause, uptime_));
                resumeDuePauses();
            } else if (alarm && *alarm <= target) {
                moveTo(std::max(*alarm, uptime_));
                alarm_.reset();
                // The alarm is cleared and fire_ taken before the call, so the callback can set a
                // fresh alarm without it being lost.
                auto fire = std::exchange(fire_, {});
                if (fire) fire();
            } else {
                break;
            }
        }
        moveTo(target);
    }
    void moveTo(double uptime) {
        // The wall date moves by the same delta as uptime.
        now_ = now_.adding(uptime - uptime_);
        uptime_ = uptime;
    }

    Date now_{1'700'000'000};
    double uptime_ = 1000;
    std::optional<Date> alarm_;
    std::function<void()> fire_;
};

// The bridge and the model on one time with the widget's host, which reads the container and hears the
// application's reload requests as the widget program does.
class WidgetBesideTheBridgeTest : public WidgetBridgeTest {
protected:
    using Status = SharedStore::AppStatus;

    WidgetBesideTheBridgeTest() {
        AppModelOptions options = modelOptions();
        options.clock = time;
        // The base fixture's model is dropped, and a new one on the shared time is made with the
        // hook set again.
        model.reset();
        model = std::make_unique<AppModel>(registry, store, Preferences(preferencesPath()), options);
        model->setOnChange([this](const std::vector<AppModel::Row>&) {
            if (bridge) bridge->publish();
        });
    }

    // The application publishes one running item, and the widget, started after it, shows it.
    void showOneRunningItem() {
        registry->setItems({makeItem("api")});
        startBridge();
        refresh();
        // The host starts after the first publish, so its first entry already sees the running
        // item.
        host.start();
        ASSERT_EQ(shownStatus(), Status::running);
        ASSERT_EQ(shownItems(), 1u);
    }

    void startBridge() {
        WidgetBridgeOptions options;
        options.clock = time;
        options.reloadTimelines = [this] {
            ++reloads;
            // Also posts the widget kind's notification, which the host hears as a request to
            // reload.
            DarwinNotification::post(SharedConstants::widgetKind);
        };
        // The application's own container, made as at launch.
        auto shared = SharedStore::appGroup(SharedConstants::appGroupIdentifier);
        ASSERT_TRUE(shared && shared->root() == container);
        bridge = std::make_unique<WidgetBridge>(*model, shared, options);
        bridge->start();
        // Waits for the heartbeat that start writes, dated by the shared time.
        ASSERT_TRUE(testing::runUntil([&] { return SharedStore(container).heartbeat() == time->now(); }));
    }

    Status shownStatus() const { return host.currentEntry().appStatus; }
    size_t shownItems() const { return host.currentEntry().snapshot.items.size(); }

    std::shared_ptr<SharedTime> time = std::make_shared<SharedTime>();
    // Declared after time so that time exists when the host captures it. The host reads the same
    // container the bridge writes.
    WidgetHost host{Provider(SharedStore(container), [time = time] { return time->now(); }), WidgetSortOrder::category,
                    time};
};

TEST_F(WidgetBesideTheBridgeTest, AtStartTheWidgetShowsThatNothingRunsInsteadOfTheLastSession) {
    // The last session left two items running and its last heartbeat an hour ago.
    SharedStore shared(container);
    Date lastSession = time->now().adding(-3600);
    shared.writeSnapshot(
        WidgetSnapshot{{WidgetItem("a", "web", "node", true, std::nullopt, uint16_t{3000}, lastSession),
                        WidgetItem("b", "db", "database", true, std::nullopt, uint16_t{5432}, lastSession)},
                       {},
                       {},
                       "pt-BR",
                       lastSession});
    // An hour-old heartbeat makes the host show the application as not running while still listing
    // the two stale items.
    ASSERT_TRUE(shared.touchHeartbeat(lastSession));
    host.start();
    ASSERT_EQ(shownStatus(), Status::notRunning);
    ASSERT_EQ(shownItems(), 2u);

    startBridge();
    refresh(); // finds nothing running
    // The empty snapshot replaces the last session's, and its reload tells the host to look again.
    EXPECT_TRUE(shared.readSnapshot().items.empty());
    EXPECT_EQ(reloads, 1);
    ASSERT_TRUE(testing::runUntil([&] { return shownStatus() == Status::running && shownItems() == 0; }))
        << "the widget still shows " << shownItems() << " items, the application as "
        << (shownStatus() == Status::running ? "running" : "closed");
}

TEST_F(WidgetBesideTheBridgeTest, AfterTheApplicationStoodStillPastTheTimeOutTheWidgetShowsItAgainAtItsNextHeartbeat) {
    ASSERT_NO_FATAL_FAILURE(showOneRunningItem());
    ASSERT_EQ(reloads, 1);

    // The widget sees the heartbeat turn 90 s old during the stop, and says the application is closed.
    time->stopApplication(100);
    // The host's alarm keeps firing during the stop and finds the heartbeat stale.
    ASSERT_EQ(shownStatus(), Status::notRunning);
    // The heartbeat written as the application goes on asks again; no time needs to pass.
    EXPECT_EQ(reloads, 2);
    ASSERT_TRUE(testing::runUntil([&] { return shownStatus() == Status::running; }));
    EXPECT_EQ(shownItems(), 1u);

    time->advance(WidgetBridge::heartbeatInterval);
    EXPECT_EQ(SharedStore(container).heartbeat(), time->now());
    EXPECT_EQ(reloads, 2) << "a heartbeat on time asks nothing";
}

TEST_F(WidgetBesideTheBridgeTest, AHeartbeatWrittenAfterOneThatFailedAsksTheWidgetToLookAgain) {
    ASSERT_NO_FATAL_FAILURE(showOneRunningItem());
    ASSERT_EQ(reloads, 1);

    // Something that is not a file where the heartbeat goes: the next one fails, and the widget, looking meanwhile
    // as after one of its buttons, finds no heartbeat.
    fs::remove(container + "/heartbeat");
    fs::create_directories(container + "/heartbeat/blocked");
    time->advance(WidgetBridge::heartbeatInterval);
    // Reloads as after one of its buttons, finding no readable heartbeat.
    host.reload();
    ASSERT_EQ(shownStatus(), Status::notRunning);

    fs::remove_all(container + "/heartbeat");
    time->advance(WidgetBridge::heartbeatInterval);
    // This write succeeds after the failed one, so it asks for a reload.
    EXPECT_EQ(SharedStore(container).heartbeat(), time->now());
    EXPECT_EQ(reloads, 2);
    ASSERT_TRUE(testing::runUntil([&] { return shownStatus() == Status::running; }));

    time->advance(WidgetBridge::heartbeatInterval);
    EXPECT_EQ(reloads, 2) << "a heartbeat after a written one asks nothing";
}

// One row of the table: the phase given, and what widgetItem should report for it.
struct ItemCase {
    const char* name;
    AppModel::Phase phase;
    bool isRunning;
    std::optional<WidgetItem::Transition> transition;
    bool hasStartDate;
};

AppModel::Row row(DetectedItem item, AppModel::Phase phase) {
    AppModel::Row row;
    row.item = std::move(item);
    row.phase = phase;
    return row;
}

TEST(WidgetBridgeRecords, RowsAndGroupsAsTheWidgetSeesThem) {
    using Phase = AppModel::Phase;
    using Transition = WidgetItem::Transition;
    // Running and stopping rows count as running, and only those keep a start date. Starting and
    // stopping carry their transition.
    const ItemCase cases[] = {
        {"running", Phase::running(), true, std::nullopt, true},
        {"stopping", Phase::stopping(Date{5}), true, Transition::stopping, true},
        {"starting", Phase::starting(Date{5}), false, Transition::starting, false},
        {"stopped", Phase::stopped(), false, std::nullopt, false},
    };
    for (const auto& c : cases) {
        AppModel::Row web = row(makeItem("web", ProcessCategory::node, 1, {8080, 9090}, Date{1'650'000'000}), c.phase);
        web.title = "Web app";
        WidgetItem item = WidgetBridge::widgetItem(web);
        EXPECT_EQ(item.id, web.item.id) << c.name;
        EXPECT_EQ(item.title, "Web app") << c.name;
        EXPECT_EQ(item.category, "node") << c.name;
        EXPECT_EQ(item.isRunning, c.isRunning) << c.name;
        EXPECT_EQ(item.transition, c.transition) << c.name;
        // The first of the ports 8080 and 9090.
        EXPECT_EQ(item.port, 8080) << c.name;
        EXPECT_EQ(item.startedAt.has_value(), c.hasStartDate) << c.name;
    }
    EXPECT_FALSE(WidgetBridge::widgetItem(row(makeItem("x"), Phase::running())).port.has_value());

    AppModel::GroupRow group;
    group.group.id = *Uuid::parse("12345678-9abc-def0-1234-56789abcdef0");
    group.group.name = "Stack & co";
    group.members = {row(makeItem("a"), Phase::stopping(Date{1})), row(makeItem("b"), Phase::starting(Date{1})),
                     row(makeItem("c"), Phase::running())};
    group.isActive = true;
    WidgetGroup widgetGroup = WidgetBridge::widgetGroup(group);
    // The group's Uuid in uppercase after "group:".
    EXPECT_EQ(widgetGroup.id, "group:12345678-9ABC-DEF0-1234-56789ABCDEF0");
    EXPECT_EQ(widgetGroup.name, "Stack & co");
    EXPECT_EQ(widgetGroup.memberCount, 3);
    // Only c counts as running, though a stopping row on its own reports isRunning.
    EXPECT_EQ(widgetGroup.runningCount, 1);
    EXPECT_EQ(widgetGroup.transition, WidgetItem::Transition::starting) << "starting wins over stopping";
    EXPECT_TRUE(widgetGroup.isActive);

    // Portuguese gives "pt-BR", which is the language the earlier snapshots carry.
    EXPECT_EQ(WidgetBridge::languageIdentifier(Language::portuguese), "pt-BR");
    EXPECT_EQ(WidgetBridge::languageIdentifier(Language::english), "en");
}

} // namespace
} // namespace ruvo
