#include "Widget/Provider.h"

#include "Support/Files.h"
#include "Support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace ruvo {
namespace {

using Action = WidgetCommand::Action;
using Status = SharedStore::AppStatus;

constexpr Date now{2'000'000'000};

struct Command {
    std::string itemID;
    Action action;
    double secondsAgo;
};

struct TimelineCase {
    const char* name;
    // Seconds before now; absent: no file. `snapshotText` replaces the file when set.
    std::optional<double> snapshotAge;
    const char* snapshotText;
    std::vector<Command> commands;
    const char* pendingText; // replaces "pending.json" when set
    std::optional<double> heartbeatAge;
    // Expected:
    std::vector<std::pair<std::string, Action>> pending;
    Status status;
    bool emptySnapshot;
};

WidgetSnapshot published(Date at) {
    return WidgetSnapshot{
        {WidgetItem("a", "web", "node", true, std::nullopt, uint16_t{3000}, Date{now.adding(-600)})}, {}, {}, "en", at};
}

const std::vector<TimelineCase> timelineCases = {
    {"NothingPending", 10, nullptr, {}, nullptr, 5, {}, Status::running, false},
    {"CommandFiveSecondsAgoAfterTheSnapshot",
     30,
     nullptr,
     {{"a", Action::stop, 5}},
     nullptr,
     5,
     {{"a", Action::stop}},
     Status::running,
     false},
    {"GroupStartIsPendingUnderTheGroupId",
     30,
     nullptr,
     {{"group:7D9A6C52-3F1B-4C1E-9E0A-2B8F4D1C6A55", Action::start, 1}},
     nullptr,
     5,
     {{"group:7D9A6C52-3F1B-4C1E-9E0A-2B8F4D1C6A55", Action::start}},
     Status::running,
     false},
    {"CommandBeforeTheSnapshot", 3, nullptr, {{"a", Action::stop, 5}}, nullptr, 5, {}, Status::running, false},
    {"CommandTwentySecondsOld", 60, nullptr, {{"a", Action::stop, 20}}, nullptr, 5, {}, Status::running, false},
    {"CommandJustYoungerThanTwentySeconds",
     60,
     nullptr,
     {{"a", Action::start, 19.5}},
     nullptr,
     5,
     {{"a", Action::start}},
     Status::running,
     false},
    {"OnlyTheYoungOfTwoCommands",
     60,
     nullptr,
     {{"a", Action::stop, 30}, {"b", Action::start, 2}},
     nullptr,
     5,
     {{"b", Action::start}},
     Status::running,
     false},
    {"MissingSnapshotIsEmpty", std::nullopt, nullptr, {}, nullptr, 5, {}, Status::running, true},
    {"BrokenSnapshotIsEmpty", 10, "{\"items\": [", {}, nullptr, 5, {}, Status::running, true},
    {"BrokenPendingFileIsNothingPending", 30, nullptr, {}, "[not json", 5, {}, Status::running, false},
    {"HeartbeatNinetySecondsOld", 10, nullptr, {}, nullptr, 90, {}, Status::notRunning, false},
    {"NoHeartbeat", 10, nullptr, {}, nullptr, std::nullopt, {}, Status::notRunning, false},
};

class ProviderTimelineTest : public ::testing::TestWithParam<TimelineCase> {};

TEST_P(ProviderTimelineTest, EntriesPendingStatusAndReloadDate) {
    const TimelineCase& c = GetParam();
    testing::TemporaryFolder folder("ruvo-widget-provider");
    SharedStore store(folder / "container");
    std::filesystem::create_directories(store.root());
    if (c.snapshotAge) store.writeSnapshot(published(now.adding(-*c.snapshotAge)));
    if (c.snapshotText) testing::writeFile(store.root() + "/snapshot.json", c.snapshotText);
    for (const auto& command : c.commands)
        store.markPending(
            WidgetCommand(command.itemID, command.action, Uuid::random(), now.adding(-command.secondsAgo)));
    if (c.pendingText) testing::writeFile(store.root() + "/pending.json", c.pendingText);
    if (c.heartbeatAge) store.touchHeartbeat(now.adding(-*c.heartbeatAge));

    Provider provider(store, [] { return now; });
    Timeline timeline = provider.timeline(WidgetSortOrder::recent);

    ASSERT_EQ(timeline.entries.size(), c.pending.empty() ? 1u : 2u);
    const Entry& first = timeline.entries[0];
    EXPECT_EQ(first.date, now);
    EXPECT_EQ(first.sortOrder, WidgetSortOrder::recent);
    EXPECT_EQ(first.appStatus, c.status);
    std::map<std::string, Action> expected(c.pending.begin(), c.pending.end());
    EXPECT_EQ(first.pending, expected);
    WidgetSnapshot expectedSnapshot =
        c.emptySnapshot ? WidgetSnapshot::empty() : published(now.adding(-*c.snapshotAge));
    EXPECT_EQ(first.snapshot, expectedSnapshot);
    if (!c.pending.empty()) {
        // The follow-up: the same state without busy rows, twenty seconds on.
        Entry settled = first;
        settled.date = now.adding(20);
        settled.pending.clear();
        EXPECT_EQ(timeline.entries[1], settled);
    }
    EXPECT_EQ(timeline.reloadAfter, now.adding(1800));
    std::optional<Date> expires;
    if (c.status == Status::running) expires = now.adding(90 - *c.heartbeatAge);
    EXPECT_EQ(timeline.statusExpires, expires);
}

INSTANTIATE_TEST_SUITE_P(Cases, ProviderTimelineTest, ::testing::ValuesIn(timelineCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ProviderTest, NoContainerIsOneNoAccessEntryOfTheEmptySnapshot) {
    Provider provider(std::nullopt, [] { return now; });
    Timeline timeline = provider.timeline(WidgetSortOrder::recent);
    ASSERT_EQ(timeline.entries.size(), 1u);
    EXPECT_EQ(timeline.entries[0].appStatus, Status::noAccess);
    EXPECT_EQ(timeline.entries[0].snapshot, WidgetSnapshot::empty());
    EXPECT_TRUE(timeline.entries[0].pending.empty());
    EXPECT_EQ(timeline.entries[0].date, now);
    EXPECT_EQ(timeline.entries[0].sortOrder, WidgetSortOrder::recent);
    EXPECT_EQ(timeline.reloadAfter, now.adding(1800));
    EXPECT_FALSE(timeline.statusExpires);

    Entry loaded = provider.load();
    EXPECT_EQ(loaded.appStatus, Status::noAccess);
    EXPECT_EQ(loaded.sortOrder, WidgetSortOrder::category);
}

TEST(ProviderTest, PreviewAndPlaceholderAreTheSampleWithTheConfiguredOrder) {
    testing::TemporaryFolder folder("ruvo-widget-provider");
    SharedStore store(folder.path());
    store.writeSnapshot(published(now.adding(-1)));
    store.touchHeartbeat(now);
    Provider provider(store, [] { return now; });

    EXPECT_EQ(provider.placeholder(), Entry::sample());
    Entry preview = provider.snapshot(WidgetSortOrder::recent, true);
    Entry expected = Entry::sample();
    expected.sortOrder = WidgetSortOrder::recent;
    EXPECT_EQ(preview, expected);

    Entry live = provider.snapshot(WidgetSortOrder::recent, false);
    EXPECT_EQ(live.snapshot, published(now.adding(-1)));
    EXPECT_EQ(live.appStatus, Status::running);
    EXPECT_EQ(live.sortOrder, WidgetSortOrder::recent);
    EXPECT_EQ(provider.snapshot(WidgetSortOrder::category, false).sortOrder, WidgetSortOrder::category);
}

TEST(ProviderTest, TheCurrentTimeIsReadAnewForEachUse) {
    testing::TemporaryFolder folder("ruvo-widget-provider");
    SharedStore store(folder.path());
    store.writeSnapshot(published(now.adding(-60)));
    store.markPending(WidgetCommand("a", Action::stop, Uuid::random(), now.adding(-1)));
    Date clock = now;
    Provider provider(store, [&clock] { return clock; });
    EXPECT_EQ(provider.load().pending.size(), 1u);
    clock = now.adding(19);
    EXPECT_EQ(provider.timeline(WidgetSortOrder::category).entries.size(), 1u);
    EXPECT_EQ(provider.timeline(WidgetSortOrder::category).reloadAfter, clock.adding(1800));
}

} // namespace
} // namespace ruvo
