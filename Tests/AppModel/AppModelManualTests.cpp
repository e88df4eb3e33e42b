/*
 * These tests cover `addManual`, which turns a command, folder, name and category into a pin. The
 * pin is stored, written and shown as a stopped row at once. Adding the same command, folder and
 * category again replaces its record under the same id. With `startNow`, the item is started only
 * after it is stored. `recentDirectories` is built from history, pins and session folders.
 */
#include "AppModel/ModelTestSupport.h"

#include <gtest/gtest.h>

namespace ruvo::testing {
namespace {

class ManualTest : public ModelTest {
protected:
    std::string add(const std::string& command, const std::string& directory, const std::string& name,
                    const ProcessCategory& category, bool startNow) {
        // `result` runs the task to its end. If no id comes back, an empty string is returned, so
        // later checks fail against an id that matches nothing.
        auto id = result(model->addManual(command, directory, name, category, startNow));
        EXPECT_TRUE(id);
        return id.value_or("");
    }
};

TEST_F(ManualTest, AddedItemIsAListedPinShownStoppedAtOnce) {
    makeModel();
    std::string shop = folder / "shop";
    std::string id = add("npm run dev", shop, "shop (dev)", ProcessCategory::node, false);

    ASSERT_EQ(store->data().pinned.size(), 1u);
    const PinnedItem& pin = store->data().pinned[0];
    EXPECT_EQ(pin.id(), id);
    // The command is split on spaces. The folder, which lies under the fixture's home, is written
    // in the signature as "~/shop".
    EXPECT_EQ(pin.signature, (ProcessSignature{ProcessCategory::node, {"npm", "run", "dev"}, "~/shop"}));
    EXPECT_EQ(pin.title, "shop (dev)");
    EXPECT_EQ(pin.customName, std::nullopt);
    EXPECT_EQ(pin.launch, (LaunchSpec{"npm run dev", shop, {}, std::nullopt}));
    EXPECT_EQ(pin.providerID, "NodeProvider");
    EXPECT_TRUE(pin.isListed);
    // `pinnedAt` comes from the model's clock.
    EXPECT_EQ(pin.pinnedAt, clock->now());

    auto row = rowOf(id);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->phase, AppModel::Phase::stopped());
    EXPECT_TRUE(row->isPinned);
    EXPECT_EQ(row->item.commandLine, (std::vector<std::string>{"npm", "run", "dev"}));
    EXPECT_TRUE(row->item.ports.empty());
    EXPECT_EQ(model->sections()[0].id(), "node");
    // `startNow` is false here, so nothing was started.
    EXPECT_TRUE(registry->started().empty());
    EXPECT_EQ(savedData().pinned, store->data().pinned);

    // Other categories belong to the listening-server provider.
    std::string server = add("./serve --port 8080", shop, "serve", ProcessCategory::server, false);
    // Node-category items go to `NodeProvider`, and the database category to `DatabaseProvider`;
    // the server category goes here.
    EXPECT_EQ(store->data().pinned[1].providerID, "ListeningServerProvider");
    EXPECT_NE(server, id);
}

TEST_F(ManualTest, AddingTheSameItemAgainReplacesItsRecord) {
    makeModel();
    std::string site = folder / "site";
    std::string id = add("python3 -m http.server", site, "site", ProcessCategory::server, false);
    model->rename(id, "Mine");
    add("redis-server", site, "redis", ProcessCategory::database, false);
    ASSERT_EQ(store->data().pinned[0].customName, "Mine");

    // The record moves to the end: `redis` shifts from index 1 to 0, and the replaced pin loses
    // its custom name "Mine".
    EXPECT_EQ(add("python3 -m http.server", site, "another name", ProcessCategory::server, false), id);
    ASSERT_EQ(store->data().pinned.size(), 2u);
    const PinnedItem& again = store->data().pinned[1];
    EXPECT_EQ(again.id(), id);
    EXPECT_EQ(again.title, "another name");
    EXPECT_EQ(again.customName, std::nullopt);
    EXPECT_EQ(store->data().pinned[0].providerID, "DatabaseProvider");
}

TEST_F(ManualTest, StartNowStartsTheItemOnceAfterItIsStored) {
    makeModel();
    // Holding control keeps the start pending, so the state in between can be observed.
    registry->holdControl(true);
    auto adding = model->addManual("npm start", folder / "app", "app", ProcessCategory::node, true);
    ASSERT_TRUE(runUntil([&] { return registry->started().size() == 1; }));
    // Stored and shown before the start was asked for.
    ASSERT_EQ(store->data().pinned.size(), 1u);
    std::string id = store->data().pinned[0].id();
    // While the start is held, the stored row shows as transitioning and the add has not finished.
    EXPECT_TRUE(rowOf(id)->phase.isTransitioning());
    EXPECT_FALSE(adding.isReady());
    registry->holdControl(false);
    auto returned = result(std::move(adding));
    EXPECT_EQ(returned, id);
    EXPECT_EQ(registry->started(), std::vector<std::string>{id});
}

// History entries come first, newest first: "/B" was seen now and "/A" a day earlier. Pinned
// folders and then active sessions' folders follow, each folder listed once. `bare`, with no
// launch folder, and the session with no folder add nothing.
TEST_F(ManualTest, RecentFoldersComeFromHistoryPinsAndSessions) {
    makeModel();
    EXPECT_TRUE(model->recentDirectories().empty());

    auto inA = makeItem("a");
    inA.launch->workingDirectory = "/A";
    auto inB = makeItem("b");
    inB.launch->workingDirectory = "/B";
    auto bare = unstartable("bare");
    store->update([&](StoredData& data) {
        data.history[inA.id] = HistoryEntry{PinnedItem(inA, std::nullopt), {"2023-11-13"}, clock->now().adding(-86400)};
        data.history[inB.id] = HistoryEntry{PinnedItem(inB, std::nullopt), {"2023-11-14"}, clock->now()};
        data.history[bare.id] = HistoryEntry{PinnedItem(bare, std::nullopt), {"2023-11-14"}, clock->now()};
        data.pinned.push_back(PinnedItem(inA, std::nullopt));
        data.pinned.push_back(PinnedItem(bare, std::nullopt));
    });
    ClaudeSession session("s", ClaudeSession::State::working);
    session.workingDirectory = "/C";
    ClaudeSession nowhere("t", ClaudeSession::State::working);
    RegistrySnapshot snapshot;
    snapshot.claudeSessions = {nowhere, session};
    registry->setSnapshot(snapshot);
    refresh();

    EXPECT_EQ(model->recentDirectories(), (std::vector<std::string>{"/B", "/A", "/C"}));
}

} // namespace
} // namespace ruvo::testing
