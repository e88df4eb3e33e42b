/*
 * Tests pinning, unpinning, renaming, forgetting, dismissing row errors and accepting or
 * dismissing history suggestions. Each test checks both the live store data and what savedData
 * reads back from the store file. Fixture helpers write pins, groups and history entries into the
 * store before makeModel, so the model's first refresh starts from that stored state.
 */
#include "AppModel/ModelTestSupport.h"

#include "Persistence/History.h"

#include <gtest/gtest.h>

namespace ruvo::testing {
namespace {

using RowError = AppModel::RowError;

class ItemsTest : public ModelTest {
protected:
    // Linear search of the stored pins by id; returns nullptr when none matches.
    const PinnedItem* storedPin(const std::string& id) {
        for (const auto& pin : store->data().pinned)
            if (pin.id() == id) return &pin;
        return nullptr;
    }
    // A stored pin made earlier than the test's now.
    void storePin(const DetectedItem& item, bool listed, std::optional<std::string> customName = std::nullopt) {
        if (!store) store = openStore();
        PinnedItem pin(item, std::move(customName));
        // A fixed time before the clock's now, so tests can tell a preserved pinnedAt from one
        // newly set to clock->now().
        pin.pinnedAt = Date{1'500'000'000};
        pin.isListed = listed;
        store->update([&](StoredData& data) { data.pinned.push_back(pin); });
    }
    void storeGroup(std::vector<std::string> members) {
        if (!store) store = openStore();
        store->update([&](StoredData& data) { data.groups.push_back(ItemGroup(Uuid::random(), "g", members)); });
    }
    // An entry seen on the given days before today.
    HistoryEntry seen(const DetectedItem& item, std::vector<int> daysAgo) {
        // Sorted largest first, so back() is the most recent sighting. For {0,1,2,3}: order
        // 3,2,1,0, last-seen time now, and days listed oldest first.
        std::sort(daysAgo.rbegin(), daysAgo.rend());
        // 86400 s per day. The entry's time is the latest sighting.
        HistoryEntry entry{PinnedItem(item, std::nullopt), {}, clock->now().adding(-86400.0 * daysAgo.back())};
        for (int day : daysAgo)
            entry.days.push_back(History::dayString(clock->now().adding(-86400.0 * day), Calendar::current()));
        return entry;
    }
};

TEST_F(ItemsTest, PinningStoresAListedPinInTheStoreFile) {
    auto api = makeItem("api");
    auto web = makeItem("web");
    auto bare = unstartable("bare");
    storePin(web, false, "Web");
    makeModel();
    registry->setItems({api, bare, web});
    refresh();
    SignalCount sectionsChanged(*model, &AppModel::sectionsChanged);

    // Unknown ids and items that cannot start change nothing, and nothing is rebuilt.
    auto before = store->data();
    // Neither call may write the store or emit sectionsChanged.
    model->pin("unknown");
    model->pin(bare.id);
    EXPECT_EQ(store->data(), before);
    EXPECT_EQ(sectionsChanged.take(), 0);

    model->pin(api.id);
    ASSERT_TRUE(storedPin(api.id));
    EXPECT_TRUE(storedPin(api.id)->isListed);
    EXPECT_EQ(storedPin(api.id)->pinnedAt, clock->now());
    EXPECT_EQ(storedPin(api.id)->launch, api.launch);
    EXPECT_EQ(storedPin(api.id)->customName, std::nullopt);
    EXPECT_TRUE(rowOf(api.id)->isPinned);
    EXPECT_EQ(sectionsChanged.take(), 1);

    // A pin kept for a group becomes listed and keeps everything else.
    PinnedItem unlisted = *storedPin(web.id);
    model->pin(web.id);
    PinnedItem expected = unlisted;
    expected.isListed = true;
    EXPECT_EQ(*storedPin(web.id), expected);

    auto saved = savedData();
    EXPECT_EQ(saved.pinned, store->data().pinned);
    // Two pins: web from storePin and the newly pinned api.
    EXPECT_EQ(saved.pinned.size(), 2u);
}

TEST_F(ItemsTest, UnpinningKeepsWhatAGroupStillNeeds) {
    auto api = makeItem("api");
    auto web = makeItem("web");
    storePin(api, true);
    storePin(web, true);
    storeGroup({api.id});
    makeModel();
    refresh();

    // api is still a group member, so its pin stays but becomes unlisted. web is in no group, so
    // its pin is removed.
    model->unpin(api.id);
    model->unpin(web.id);
    model->unpin("unknown");
    ASSERT_TRUE(storedPin(api.id));
    EXPECT_FALSE(storedPin(api.id)->isListed);
    EXPECT_FALSE(storedPin(web.id));
    // The unpinned item stays known: its row remains, no longer pinned, until it is forgotten.
    ASSERT_TRUE(rowOf(web.id));
    EXPECT_FALSE(rowOf(web.id)->isPinned);
    EXPECT_FALSE(rowOf(api.id)) << "a stopped item kept for a group shows in its group only";
    auto saved = savedData();
    ASSERT_EQ(saved.pinned.size(), 1u);
    EXPECT_FALSE(saved.pinned[0].isListed);
}

TEST_F(ItemsTest, RenamingStoresATrimmedNameOrNone) {
    struct Case {
        const char* name;
        const char* typed;
        bool stored; // a pin exists before
        bool listed; // and is listed
        bool startable;
        std::optional<std::string> expectedName;
        bool expectedStored;
        bool expectedListed;
    };
    // Typing the item's own title, like typing only white space, stores no custom name. Without a
    // stored pin, a startable item gets a new listed pin and an unstartable one gets none.
    const Case cases[] = {
        {"spaces around", "  Api server \n", true, true, true, "Api server", true, true},
        {"only white space", " \n\t ", true, true, true, std::nullopt, true, true},
        {"the stored title", "api", true, true, true, std::nullopt, true, true},
        {"other white space", "\u00A0Api\u2028", true, true, true, "Api", true, true},
        {"an unstored running item", "Mine", false, false, true, "Mine", true, true},
        {"an unlisted pin", "Mine", true, false, true, "Mine", true, false},
        {"an item that cannot start", "Mine", false, false, false, std::nullopt, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Waits out pending writes before the file is deleted, so each case starts from an empty
        // store.
        writer->waitUntilIdle();
        model.reset();
        store.reset();
        std::filesystem::remove(storePath());
        auto api = c.startable ? makeItem("api") : unstartable("api");
        if (c.stored) storePin(api, c.listed, "Old");
        makeModel();
        registry->setItems({api});
        refresh();
        model->setRenamingID(api.id);

        model->rename(api.id, c.typed);
        EXPECT_EQ(model->renamingID(), std::nullopt);
        const PinnedItem* pin = storedPin(api.id);
        ASSERT_EQ(pin != nullptr, c.expectedStored);
        if (pin) {
            EXPECT_EQ(pin->customName, c.expectedName);
            EXPECT_EQ(pin->isListed, c.expectedListed);
            // The row shows the custom name, or the item's own title "api" when there is none.
            EXPECT_EQ(rowOf(api.id)->title, c.expectedName.value_or("api"));
            EXPECT_EQ(savedData().pinned[0].customName, c.expectedName);
        }
    }
}

TEST_F(ItemsTest, ForgettingDropsOnlyRowsNothingElseHolds) {
    auto running = makeItem("running");
    auto listed = makeItem("listed");
    auto grouped = makeItem("grouped");
    auto other = makeItem("other");
    storePin(listed, true);
    storePin(grouped, false);
    storeGroup({grouped.id});
    makeModel();
    // other is seen and then gone, so it stays known as a stopped row held by nothing else.
    registry->setItems({running, other});
    refresh();
    registry->setItems({running});
    refresh();
    AppModelProbe::errors(*model)[other.id] = RowError{"Não iniciou", std::nullopt};
    model->setExpandedID(other.id);

    // A running item, a listed pin and a group-only pin all survive forget.
    for (const auto& kept : {running, listed, grouped}) {
        model->forget(kept.id);
        EXPECT_TRUE(AppModelProbe::known(*model).contains(kept.id)) << kept.title;
    }
    EXPECT_TRUE(rowOf(other.id));
    model->forget(other.id);
    EXPECT_FALSE(rowOf(other.id));
    EXPECT_FALSE(AppModelProbe::errors(*model).contains(other.id));
    EXPECT_FALSE(AppModelProbe::known(*model).contains(other.id));
    // Forgetting also drops the row's error and closes it if it was expanded.
    EXPECT_EQ(model->expandedID(), std::nullopt);
}

TEST_F(ItemsTest, DismissingAnErrorClearsTheRow) {
    auto api = makeItem("api");
    makeModel();
    registry->setItems({api});
    refresh();
    AppModelProbe::errors(*model)[api.id] =
        RowError{"Não foi possível parar", AppModel::ErrorAction::forceStop(api.id)};
    AppModelProbe::rebuild(*model, false);
    ASSERT_TRUE(rowOf(api.id)->error);
    model->dismissError(api.id);
    EXPECT_EQ(rowOf(api.id)->error, std::nullopt);
}

// History makes grouped the most-seen item, but its group-only pin keeps it out of the
// suggestions. api and web are suggested in turn.
TEST_F(ItemsTest, SuggestionAcceptedOrDismissedReachesTheStoreFile) {
    auto api = makeItem("api");
    auto web = makeItem("web");
    auto grouped = makeItem("grouped");
    store = openStore();
    store->update([&](StoredData& data) {
        data.history[api.id] = seen(api, {0, 1, 2, 3});
        data.history[web.id] = seen(web, {1, 2, 3});
        data.history[grouped.id] = seen(grouped, {0, 1, 2, 3, 4});
    });
    // Kept only for a group, and still never suggested.
    storePin(grouped, false);
    storeGroup({grouped.id});
    makeModel();
    SignalCount suggestionChanged(*model, &AppModel::suggestionChanged);
    refresh();
    ASSERT_TRUE(model->suggestion());
    EXPECT_EQ(model->suggestion()->item.id(), api.id);
    EXPECT_EQ(suggestionChanged.take(), 1);

    // The dismissed id is stored, and the next candidate takes its place with one
    // suggestionChanged.
    model->dismissSuggestion();
    EXPECT_EQ(store->data().dismissedSuggestions, std::set<std::string>{api.id});
    ASSERT_TRUE(model->suggestion());
    EXPECT_EQ(model->suggestion()->item.id(), web.id);
    EXPECT_EQ(suggestionChanged.take(), 1);

    // web is not running: it is pinned in its stored form and shows stopped.
    model->acceptSuggestion();
    ASSERT_TRUE(storedPin(web.id));
    EXPECT_TRUE(storedPin(web.id)->isListed);
    EXPECT_EQ(storedPin(web.id)->pinnedAt, clock->now());
    ASSERT_TRUE(rowOf(web.id));
    EXPECT_TRUE(rowOf(web.id)->isPinned);
    EXPECT_EQ(rowOf(web.id)->phase, AppModel::Phase::stopped());
    EXPECT_EQ(model->suggestion(), std::nullopt);

    // Without a suggestion both do nothing.
    auto before = store->data();
    model->dismissSuggestion();
    model->acceptSuggestion();
    EXPECT_EQ(store->data(), before);

    auto saved = savedData();
    EXPECT_EQ(saved.dismissedSuggestions, std::set<std::string>{api.id});
    ASSERT_EQ(saved.pinned.size(), 2u);
    // grouped's pin was stored first, so the accepted web is appended second.
    EXPECT_EQ(saved.pinned[1].id(), web.id);
    EXPECT_TRUE(saved.pinned[1].isListed);
}

} // namespace
} // namespace ruvo::testing
