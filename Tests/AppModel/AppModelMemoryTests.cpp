#include "AppModel/ModelTestSupport.h"

#include <gtest/gtest.h>

#include <malloc.h>

namespace ruvo::testing {
namespace {

size_t heapInUse() { return mallinfo2().uordblks; }

class MemoryTest : public ModelTest {};

// The model polls for the life of the application: thousands of refreshes on virtual time, with rows
// that change every time and a sampled row, leave its tables, its pauses and the heap as they were.
TEST_F(MemoryTest, ThousandsOfRefreshesLeaveNoGrowth) {
    auto api = makeItem("api");
    auto web = makeItem("web");
    auto db = makeItem("db", ProcessCategory::database);
    ClaudeSession session("s1", ClaudeSession::State::working);
    RegistrySnapshot snapshot;
    snapshot.items = {api, web, db};
    snapshot.claudeSessions = {session};
    registry->setSnapshot(snapshot);
    registry->setUsage(api.id, ResourceUsage{1.0, 4096});
    store = openStore();
    store->update([&](StoredData& data) {
        data.pinned.push_back(PinnedItem(api, "api"));
        data.groups.push_back(ItemGroup(Uuid::random(), "group", {api.id, web.id}));
    });
    makeModel();
    int published = 0;
    model->setOnChange([&](const std::vector<AppModel::Row>&) { ++published; });
    model->start();
    model->setIsPresented(true);
    model->setExpandedID(api.id);

    auto cycle = [&](int rounds) {
        for (int round = 0; round < rounds; ++round) {
            // Something changes every time, so the rebuild replaces the lists and calls onChange.
            snapshot.items[1].ports = {static_cast<uint16_t>(3000 + round % 2)};
            snapshot.claudeSessions[0].state =
                round % 3 ? ClaudeSession::State::working : ClaudeSession::State::waitingForInput;
            registry->setSnapshot(snapshot);
            advance(AppModel::fastPollingPause);
        }
    };
    cycle(300);
    size_t pauses = clock->pendingPauses();
    size_t heap = heapInUse();
    int refreshes = registry->refreshesFinished();
    int publishedBefore = published;

    cycle(3000);
    EXPECT_EQ(registry->refreshesFinished() - refreshes, 3000);
    EXPECT_GE(published - publishedBefore, 3000);
    EXPECT_EQ(clock->pendingPauses(), pauses);
    EXPECT_EQ(AppModelProbe::known(*model).size(), 3u);
    EXPECT_EQ(AppModelProbe::running(*model).size(), 3u);
    EXPECT_TRUE(AppModelProbe::transitions(*model).empty());
    EXPECT_EQ(model->sections().size(), 2u);
    EXPECT_EQ(model->groups().size(), 1u);
    EXPECT_EQ(model->children().size(), 0);
    // Less than eleven bytes a refresh: far below one lost string, future watcher or task frame.
    ptrdiff_t growth = static_cast<ptrdiff_t>(heapInUse()) - static_cast<ptrdiff_t>(heap);
    EXPECT_LT(growth, 32 * 1024) << growth << " bytes more in use";
}

} // namespace
} // namespace ruvo::testing
