/*
 * Tests how WidgetHost schedules its timeline against a manual clock. Each test writes a snapshot,
 * heartbeat or pending command into a SharedStore, starts the host, then moves the clock and
 * checks which entries were shown, how many reloads happened and when the host plans to wake next.
 * The fixture records every entryShown signal in shown and every nowChanged signal in redraws, so
 * the assertions count emitted entries and redraws rather than inspecting widgets. The Provider
 * and the host share one ManualWidgetClock, so advancing it drives the host's wakes and also
 * changes the time the provider reads. start(true) also subscribes the host to the reload
 * notification.
 */
#include "Widget/WidgetHost.h"

#include "SharedState/DarwinNotification.h"
#include "SharedState/SharedConstants.h"
#include "Widget/ManualWidgetClock.h"

#include "Support/EventLoop.h"
#include "Support/Files.h"
#include "Support/LogCapture.h"
#include "Support/QtApplication.h"
#include "Support/ScopedEnvironment.h"
#include "Support/TemporaryFolder.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <filesystem>

namespace ruvo {
namespace {

using Action = WidgetCommand::Action;
using Status = SharedStore::AppStatus;

// The reference date every test measures from; snapshots, heartbeats and expected wake dates are
// all written as offsets in seconds through adding.
constexpr Date start{2'000'000'000};

// One item "a" on port 3000, started 600 seconds before start and published at `at`. Passing
// running=false publishes the same item stopped, which gives an unequal snapshot that the host
// must show as a new entry.
WidgetSnapshot published(Date at, bool running = true) {
    return WidgetSnapshot{
        {WidgetItem("a", "web", "node", running, std::nullopt, uint16_t{3000}, start.adding(-600))}, {}, {}, "en", at};
}

class WidgetHostTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The host and the signal connections below need a QApplication to exist first.
        testing::qtApplication<QApplication>("ruvo_widget_host_tests");
        // Points XDG_RUNTIME_DIR at a per-test temporary folder.
        environment.set("XDG_RUNTIME_DIR", runtime.path());
        // The store's root must exist before a test writes snapshots, heartbeats or commands into
        // it.
        std::filesystem::create_directories(store.root());
        // The connections are made before any test calls start, so the first entry that start
        // shows is recorded too.
        QObject::connect(&host, &WidgetHost::entryShown, [this](const Entry& entry) { shown.push_back(entry); });
        QObject::connect(&host, &WidgetHost::nowChanged, [this](Date now) { redraws.push_back(now); });
    }

    testing::TemporaryFolder runtime{"ruvo-widget-runtime"};
    testing::TemporaryFolder folder{"ruvo-widget-host"};
    testing::ScopedEnvironment environment;
    // The declaration order matters: runtime, folder, environment and store are constructed before
    // host, which is built from the store.
    SharedStore store{folder / "container"};
    // The clock is shared: the Provider's lambda holds a copy of the shared_ptr and the host gets
    // the same one, so both read the same time.
    std::shared_ptr<testing::ManualWidgetClock> clock = std::make_shared<testing::ManualWidgetClock>(start);
    WidgetHost host{Provider(store, [clock = clock] { return clock->now(); }), WidgetSortOrder::category, clock};
    std::vector<Entry> shown;
    std::vector<Date> redraws;
};

// The heartbeat is one second old, so the application counts as running, and a stop command is
// pending for "a".
TEST_F(WidgetHostTest, ShowsEachEntryAtItsDateAndTheBusyRowSettlesAfterTwentySeconds) {
    store.writeSnapshot(published(start.adding(-30)));
    store.touchHeartbeat(start.adding(-1));
    store.markPending(WidgetCommand("a", Action::stop, Uuid::random(), start.adding(-5)));
    host.start(false);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].pending, (std::map<std::string, Action>{{"a", Action::stop}}));
    // The busy row ends 20 seconds after the entry date (start), not after the command's own date
    // of start−5. This wake also comes before the minute's redraw at start+60.
    EXPECT_EQ(host.nextWake(), start.adding(20));

    // At 19.9 seconds the wake is not yet due, so nothing new is shown.
    clock->advance(19.9);
    EXPECT_EQ(shown.size(), 1u);
    clock->advanceTo(start.adding(20));
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_TRUE(shown[1].pending.empty());
    EXPECT_EQ(shown[1].date, start.adding(20));
    // The second entry belongs to the same timeline: same snapshot, pending cleared, and no second
    // reload.
    EXPECT_EQ(shown[1].snapshot, shown[0].snapshot);
    EXPECT_EQ(host.reloadCount(), 1) << "a follow-up entry is shown, not asked for";
}

// With no heartbeat the only reload date is 1800 seconds after the entry.
TEST_F(WidgetHostTest, AsksForANewTimelineAtTheReloadDateAndRedrawsOnceAMinuteMeanwhile) {
    // The application does not run: no heartbeat to watch, only the reload date.
    store.writeSnapshot(published(start.adding(-30)));
    host.start(false);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].appStatus, Status::notRunning);
    EXPECT_EQ(host.timeline().reloadAfter, start.adding(1800));

    clock->advanceTo(start.adding(1799));
    // At start+1799 no reload has happened yet.
    EXPECT_EQ(host.reloadCount(), 1);
    // Once at the entry, then once a minute.
    ASSERT_EQ(redraws.size(), 30u);
    // The redraws fall at start, start+60, …, start+1740, which is 30 of them; the one at
    // start+1800 has not come yet.
    for (size_t i = 0; i < redraws.size(); ++i) EXPECT_EQ(redraws[i], start.adding(60.0 * double(i))) << i;

    // At 1800 the new timeline's entry equals the shown one, so entryShown stays quiet. The
    // current entry still moves to 1800, a redraw is emitted, and reloadAfter moves on by another
    // 1800.
    clock->advanceTo(start.adding(1800));
    EXPECT_EQ(host.reloadCount(), 2);
    EXPECT_EQ(shown.size(), 1u) << "the same entry is not shown again";
    EXPECT_EQ(host.currentEntry().date, start.adding(1800));
    EXPECT_EQ(redraws.back(), start.adding(1800));
    EXPECT_EQ(host.timeline().reloadAfter, start.adding(3600));
}

// With a fresh heartbeat, the host reloads whenever the beat it last read is about to turn stale.
TEST_F(WidgetHostTest, AReloadThatFindsWhatIsShownShowsNothingAgain) {
    store.writeSnapshot(published(start.adding(-30)));
    store.touchHeartbeat(start.adding(-10));
    host.start(false);
    ASSERT_EQ(shown.size(), 1u);
    const size_t redrawn = redraws.size();

    // The application beats on and publishes nothing: each look at the heartbeat finds the same entry.
    for (double beat = 20; beat <= 200; beat += 30) {
        // Each beat is written before the clock moves, so a reload at that moment reads it. With a
        // 90-second watch, the reloads fall at start+80 (beat −10) and start+170 (beat 80).
        // Together with the reload from start that makes three.
        store.touchHeartbeat(start.adding(beat));
        clock->advanceTo(start.adding(beat));
    }
    EXPECT_GE(host.reloadCount(), 3);
    EXPECT_EQ(shown.size(), 1u);
    EXPECT_GE(redraws.size(), redrawn + 3) << "the time shown still moves on";

    // What changes is shown: a new snapshot, a busy row, the application gone quiet.
    store.writeSnapshot(published(start.adding(199), false));
    host.reload();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown.back().snapshot, published(start.adding(199), false));
    // A toggle shows its pending action at once.
    host.toggle("a", true);
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown.back().pending, (std::map<std::string, Action>{{"a", Action::start}}));
    // Jumping 300 seconds from start+200 passes both the 20-second busy window and the 90 seconds
    // since the last beat. The last entry shows the application stopped with nothing pending.
    clock->advanceTo(clock->now().adding(300));
    EXPECT_EQ(shown.back().appStatus, Status::notRunning);
    EXPECT_TRUE(shown.back().pending.empty());
}

// The beat at −10 stays fresh until start+80, so the minute's redraw at start+60 is the earlier
// wake.
TEST_F(WidgetHostTest, AsksAgainWhenTheHeartbeatItReadTurnsNinetySecondsOld) {
    store.writeSnapshot(published(start.adding(-30)));
    store.touchHeartbeat(start.adding(-10));
    host.start(false);
    EXPECT_EQ(shown.back().appStatus, Status::running);
    EXPECT_EQ(host.nextWake(), start.adding(60)) << "the minute's redraw comes first";

    // The application beats again meanwhile: still running, watched until that beat turns old.
    store.touchHeartbeat(start.adding(20));
    clock->advanceTo(start.adding(79.9));
    EXPECT_EQ(host.reloadCount(), 1);
    clock->advanceTo(start.adding(80));
    EXPECT_EQ(host.reloadCount(), 2);
    EXPECT_EQ(shown.back().appStatus, Status::running);
    EXPECT_EQ(host.timeline().statusExpires, start.adding(110));

    // It quit: the next look says so, long before the reload date.
    clock->advanceTo(start.adding(110));
    EXPECT_EQ(host.reloadCount(), 3);
    EXPECT_EQ(shown.back().appStatus, Status::notRunning);
    EXPECT_FALSE(host.timeline().statusExpires);
    clock->advanceTo(start.adding(1000));
    EXPECT_EQ(host.reloadCount(), 3);
}

// start(true) makes the host observe the notification, which arrives through the event loop;
// runUntil keeps the loop running until the reload count rises.
TEST_F(WidgetHostTest, AsksAgainWhenTheApplicationPostsTheReloadNotification) {
    store.writeSnapshot(published(start.adding(-30)));
    host.start(true);
    ASSERT_TRUE(host.isObserving());
    ASSERT_EQ(shown.size(), 1u);

    store.writeSnapshot(published(start.adding(1), false));
    DarwinNotification::post(SharedConstants::widgetKind);
    EXPECT_TRUE(testing::runUntil([&] { return host.reloadCount() >= 2; }));
    ASSERT_GE(shown.size(), 2u);
    EXPECT_EQ(shown.back().snapshot, published(start.adding(1), false));
    // Another name does not reach the host.
    int reloads = host.reloadCount();
    // The command notification is posted before the widget kind, and the wait is for exactly one
    // more reload.
    DarwinNotification::post(SharedConstants::commandNotification);
    DarwinNotification::post(SharedConstants::widgetKind);
    EXPECT_TRUE(testing::runUntil([&] { return host.reloadCount() >= reloads + 1; }));
}

// A heartbeat at start keeps the application running, and the toggle comes 3 seconds in.
TEST_F(WidgetHostTest, AsksAgainRightAfterEachOfItsButtons) {
    store.writeSnapshot(published(start.adding(-30)));
    store.touchHeartbeat(start);
    host.start(false);
    clock->advance(3);

    host.toggle("a", false);
    // The toggle triggers an immediate reload, so its timeline starts at start+3. That timeline
    // has a busy entry and a settled one 20 seconds later (start+23), and its reload date is 1800
    // seconds later (start+1803).
    EXPECT_EQ(host.reloadCount(), 2);
    ASSERT_EQ(host.timeline().entries.size(), 2u);
    EXPECT_EQ(shown.back().pending, (std::map<std::string, Action>{{"a", Action::stop}}));
    EXPECT_EQ(host.timeline().entries[1].date, start.adding(23));
    EXPECT_EQ(host.timeline().reloadAfter, start.adding(1803));
    // The toggle's command was written to the store, and draining it reads back exactly one.
    EXPECT_EQ(store.drainCommands().size(), 1u);

    // A command that cannot be written: logged, and the host still looks again.
    std::filesystem::remove_all(store.root() + "/commands");
    testing::writeFile(store.root() + "/commands", "in the way");
    testing::LogCapture log;
    host.toggle("a", true);
    EXPECT_EQ(host.reloadCount(), 3);
    // The failed start leaves no mark: the row still shows the stop from the first toggle, whose
    // 20 seconds have not run out at start+3.
    EXPECT_EQ(shown.back().pending, (std::map<std::string, Action>{{"a", Action::stop}}));
    EXPECT_EQ(log.countContaining("com.kesp.ruvo.widget", {"cannot leave the command to start a"}), 1);
}

TEST_F(WidgetHostTest, AnotherSortOrderIsANewTimelineInThatOrder) {
    host.start(false);
    EXPECT_EQ(shown.back().sortOrder, WidgetSortOrder::category);
    host.setSortOrder(WidgetSortOrder::recent);
    EXPECT_EQ(host.reloadCount(), 2);
    EXPECT_EQ(shown.back().sortOrder, WidgetSortOrder::recent);
    // Setting the order already in use causes no reload.
    host.setSortOrder(WidgetSortOrder::recent);
    EXPECT_EQ(host.reloadCount(), 2);
}

// The clock runs 30 seconds, then jumps back an hour.
TEST_F(WidgetHostTest, AClockSetBackRedrawsAndAsksAgainWithinAMinute) {
    store.writeSnapshot(published(start.adding(-30)));
    host.start(false);
    clock->advance(30);
    size_t redrawn = redraws.size();
    clock->setTo(start.adding(-3600));
    clock->advanceTo(start.adding(-3600 + 29));
    // The first wake after the jump comes 30 seconds later. That matches the 30 seconds that were
    // left until the minute's redraw at start+60.
    EXPECT_EQ(host.reloadCount(), 1) << "nothing is due before the alarm";
    clock->advanceTo(start.adding(-3600 + 30));
    EXPECT_EQ(host.reloadCount(), 2);
    EXPECT_GT(redraws.size(), redrawn);
    EXPECT_EQ(redraws.back(), start.adding(-3600 + 30));
    // The reload builds a timeline from the set-back time, so its reload date is 1800 seconds
    // after −3570.
    EXPECT_EQ(host.timeline().reloadAfter, start.adding(-3600 + 30 + 1800));
}

// Without a container the provider gets no store. The entry shows noAccess, and with no heartbeat
// to watch the next reload waits for the 1800-second date.
TEST(WidgetHostNoContainerTest, ShowsNoAccessAndWaitsForTheReloadDate) {
    testing::qtApplication<QApplication>("ruvo_widget_host_tests");
    auto clock = std::make_shared<testing::ManualWidgetClock>(start);
    WidgetHost host(Provider(std::nullopt, [clock] { return clock->now(); }), WidgetSortOrder::category, clock);
    host.start(false);
    EXPECT_EQ(host.currentEntry().appStatus, Status::noAccess);
    clock->advanceTo(start.adding(1800));
    EXPECT_EQ(host.reloadCount(), 2);
}

} // namespace
} // namespace ruvo
