/*
 * Checks the view state AppModel keeps alongside its rows. This covers collapsed sections and
 * active groups read from and saved to the preferences JSON, and resource-usage sampling for the
 * expanded row. It also covers the rules for when each change signal and onChange fires, the first
 * published rows, known items seeded from stored pins, and the launch-log path. The fixture's
 * helpers read one saved preference or replace the whole preferences file, so a test can plant bad
 * input or overwrite a value to see whether a later save wrote it again.
 */
#include "AppModel/ModelTestSupport.h"

#include "Support/Files.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace ruvo::testing {
namespace {

class StateTest : public ModelTest {
protected:
    nlohmann::json savedPreference(const std::string& key) {
        auto document = nlohmann::json::parse(readFile(preferencesPath()), nullptr, false);
        // Parsing without exceptions turns a malformed file into a non-object, so a bad file and a
        // missing key both read as null.
        return document.is_object() && document.contains(key) ? document[key] : nlohmann::json();
    }
    void writePreferences(const nlohmann::json& document) { writeFile(preferencesPath(), document.dump()); }

    // Upper-case form: the lower-case case below shows that a parsed id prints back in this form.
    const std::string groupA = "0A1B2C3D-0000-4000-8000-00000000000A";
    const std::string groupB = "0A1B2C3D-0000-4000-8000-00000000000B";
};

TEST_F(StateTest, StartsEmptyAndDerivesActiveGroupsWithoutASavedSet) {
    makeModel();
    EXPECT_TRUE(model->sections().empty());
    EXPECT_TRUE(model->groups().empty());
    EXPECT_TRUE(model->rows().empty());
    EXPECT_EQ(model->runningCount(), 0);
    EXPECT_EQ(model->activeSessionCount(), 0);
    EXPECT_EQ(model->claudeTokens(), (ClaudeTokenLedger::Totals{0, 0}));
    EXPECT_FALSE(model->isPresented());
    EXPECT_TRUE(model->collapsedSections().empty());
    EXPECT_TRUE(model->activeGroupIDs().empty());
    // With no saved active set, the model is left to derive one from what runs.
    EXPECT_TRUE(AppModelProbe::derivesActiveGroups(*model));
    EXPECT_EQ(registry->refreshesStarted(), 0);
}

TEST_F(StateTest, ReadsTheSavedViewState) {
    struct Case {
        const char* name;
        nlohmann::json collapsed;
        nlohmann::json active;
        std::set<std::string> expectedCollapsed;
        std::set<std::string> expectedActive;
        bool derives;
    };
    const Case cases[] = {
        {"lists", {"node", "groups"}, {groupB, "not a uuid", groupA}, {"groups", "node"}, {groupA, groupB}, false},
        {"empty active list", nlohmann::json::array(), nlohmann::json::array(), {}, {}, false},
        {"wrong kinds", 7, "text", {}, {}, false},
        {"mixed list", {"node", 3}, {groupA, 4}, {}, {}, false},
        {"lower-case uuid", nullptr, {"0a1b2c3d-0000-4000-8000-00000000000a"}, {}, {groupA}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        nlohmann::json document = nlohmann::json::object();
        // A null collapsed value means the key is left out of the file altogether.
        if (!c.collapsed.is_null()) document[AppModel::collapsedSectionsKey] = c.collapsed;
        document[AppModel::activeGroupsKey] = c.active;
        writePreferences(document);
        makeModel();
        EXPECT_EQ(model->collapsedSections(), c.expectedCollapsed);
        std::set<std::string> active;
        for (const auto& id : model->activeGroupIDs()) active.insert(id.string());
        EXPECT_EQ(active, c.expectedActive);
        EXPECT_EQ(AppModelProbe::derivesActiveGroups(*model), c.derives);
    }
}

TEST_F(StateTest, MalformedActiveGroupsDisappearAtTheNextSave) {
    writePreferences({{AppModel::activeGroupsKey, {"nonsense", groupB, groupA}}});
    store = openStore();
    store->update(
        [&](StoredData& data) { data.groups.push_back(ItemGroup(*Uuid::parse(groupA), "g", {makeItem("api").id})); });
    registry->setItems({makeItem("api")});
    makeModel();
    // Both valid uuids load, even the one with no stored group; only the malformed string is
    // dropped on reading.
    EXPECT_EQ(model->activeGroupIDs().size(), 2u);
    // The rebuild drops the group that no longer exists, and the save writes the valid rest.
    refresh();
    EXPECT_EQ(savedPreference(AppModel::activeGroupsKey), nlohmann::json({groupA}));

    // Once its member no longer runs, the other group goes too.
    registry->setItems({});
    refresh();
    EXPECT_EQ(savedPreference(AppModel::activeGroupsKey), nlohmann::json::array());
    EXPECT_TRUE(model->activeGroupIDs().empty());
}

TEST_F(StateTest, CollapsedSectionsAreSavedSortedAfterEveryAssignment) {
    makeModel();
    SignalCount changed(*model, &AppModel::collapsedSectionsChanged);

    model->toggleCollapsed("server");
    model->toggleCollapsed("groups");
    EXPECT_EQ(changed.take(), 2);
    EXPECT_EQ(savedPreference(AppModel::collapsedSectionsKey), nlohmann::json({"groups", "server"}));

    // Toggling twice leaves the set as it was and writes it twice.
    writePreferences({{AppModel::collapsedSectionsKey, "overwritten?"}});
    model->toggleCollapsed("node");
    model->toggleCollapsed("node");
    EXPECT_EQ(changed.take(), 2);
    // The second toggle undoes the first, but both signal and both save, so the file again holds
    // the original set.
    EXPECT_EQ(savedPreference(AppModel::collapsedSectionsKey), nlohmann::json({"groups", "server"}));

    // An equal set tells nobody but is written again.
    writePreferences({{AppModel::collapsedSectionsKey, "overwritten?"}});
    model->setCollapsedSections({"server", "groups"});
    EXPECT_EQ(changed.take(), 0);
    EXPECT_EQ(savedPreference(AppModel::collapsedSectionsKey), nlohmann::json({"groups", "server"}));

    // Ids that match no section stay.
    model->setCollapsedSections({"zzz", "Kubernetes", "database"});
    EXPECT_EQ(changed.take(), 1);
    // The order is a plain byte sort, so Kubernetes comes before database because upper-case
    // letters sort first.
    EXPECT_EQ(savedPreference(AppModel::collapsedSectionsKey), nlohmann::json({"Kubernetes", "database", "zzz"}));
}

TEST_F(StateTest, ActiveGroupsDerivedOnceFromWhatRunsAndSavedInOrder) {
    store = openStore();
    auto api = makeItem("api");
    auto web = makeItem("web");
    auto db = makeItem("db", ProcessCategory::database);
    store->update([&](StoredData& data) {
        data.groups.push_back(ItemGroup(*Uuid::parse(groupB), "all running", {api.id, web.id}));
        data.groups.push_back(ItemGroup(*Uuid::parse(groupA), "also running", {db.id}));
        // One member id is missing, so half can never have all its members running, and empty has
        // no members.
        data.groups.push_back(ItemGroup(Uuid::random(), "half", {api.id, "missing"}));
        data.groups.push_back(ItemGroup(Uuid::random(), "empty", {}));
    });
    makeModel();

    // Nothing runs: the derivation waits.
    refresh();
    EXPECT_TRUE(AppModelProbe::derivesActiveGroups(*model));
    // Nothing runs, so nothing is derived and no active set is saved yet.
    EXPECT_EQ(savedPreference(AppModel::activeGroupsKey), nlohmann::json());

    registry->setItems({web, db, api});
    refresh();
    EXPECT_FALSE(AppModelProbe::derivesActiveGroups(*model));
    // Only groups whose members all run and that have at least one member become active, and they
    // are saved sorted: A before B although B was stored first.
    EXPECT_EQ(savedPreference(AppModel::activeGroupsKey), nlohmann::json({groupA, groupB}));
    ASSERT_EQ(model->groups().size(), 4u);
    // groups() keeps the stored order, so the two derived groups come first.
    EXPECT_TRUE(model->groups()[0].isActive);
    EXPECT_TRUE(model->groups()[1].isActive);
    EXPECT_FALSE(model->groups()[2].isActive);
    EXPECT_FALSE(model->groups()[3].isActive);

    // The next launch reads the saved set and derives nothing.
    makeModel();
    EXPECT_FALSE(AppModelProbe::derivesActiveGroups(*model));
    EXPECT_EQ(model->activeGroupIDs().size(), 2u);
}

TEST_F(StateTest, ExpandingARowSamplesOnlyThatRow) {
    auto api = makeItem("api");
    auto web = makeItem("web");
    auto pinned = stopped(makeItem("pinned"));
    registry->setItems({api, web});
    registry->setUsage(api.id, ResourceUsage{std::nullopt, 1000});
    registry->setUsage(web.id, ResourceUsage{12.5, 2000});
    store = openStore();
    store->update([&](StoredData& data) { data.pinned.push_back(PinnedItem(pinned, std::nullopt)); });
    makeModel();
    refresh();
    SignalCount usageChanged(*model, &AppModel::usageChanged);

    model->setExpandedID(api.id);
    ASSERT_TRUE(runUntil([&] { return model->usage().has_value(); }));
    EXPECT_EQ(model->usage(), (ResourceUsage{std::nullopt, 1000}));

    // The same id again starts no sample and keeps the value.
    model->setExpandedID(api.id);
    // Expanding the same id again asks the registry for no new sample.
    EXPECT_EQ(registry->usageAsked(), 1);
    EXPECT_TRUE(model->usage().has_value());

    // A stopped pinned row shows no usage.
    model->setExpandedID(pinned.id);
    EXPECT_EQ(model->usage(), std::nullopt);
    // A pinned row that is not running is never sampled, and its usage is cleared.
    EXPECT_EQ(registry->usageAsked(), 1);

    // A slow sample of one row never shows in the panel of the row expanded after it.
    registry->holdUsage(api.id, true);
    model->setExpandedID(api.id);
    ASSERT_TRUE(runUntil([&] { return registry->usageAsked() == 2; }));
    // api's sample is still held when web is expanded, so web's answer arrives first.
    model->setExpandedID(web.id);
    ASSERT_TRUE(runUntil([&] { return model->usage().has_value(); }));
    EXPECT_EQ(model->usage(), (ResourceUsage{12.5, 2000}));
    registry->holdUsage(api.id, false);
    ASSERT_TRUE(runUntil([&] { return registry->usageAnswered() == 3; }));
    // The late answer is handled by the next turns of the event loop.
    runUntil([] { return false; }, std::chrono::milliseconds(20));
    // The held answer for api arrives after web was expanded and is not shown.
    EXPECT_EQ(model->usage(), (ResourceUsage{12.5, 2000}));

    // Every refresh samples the expanded row again; closing clears the value.
    usageChanged.take();
    registry->setUsage(web.id, ResourceUsage{20, 2000});
    refresh();
    EXPECT_EQ(model->usage(), (ResourceUsage{20, 2000}));
    model->setExpandedID(std::nullopt);
    EXPECT_EQ(model->usage(), std::nullopt);
    // The resample after the refresh and the clearing on close each signal once.
    EXPECT_EQ(usageChanged.take(), 2);
}

TEST_F(StateTest, EachSignalFiresOnlyOnARealChange) {
    auto api = makeItem("api");
    ClaudeSession session("s1", ClaudeSession::State::working);
    RegistrySnapshot snapshot;
    snapshot.items = {api};
    snapshot.claudeSessions = {session};
    snapshot.claudeTokens = {10, 20};
    registry->setSnapshot(snapshot);
    makeModel();
    SignalCount sections(*model, &AppModel::sectionsChanged);
    SignalCount groups(*model, &AppModel::groupsChanged);
    SignalCount sessions(*model, &AppModel::claudeSessionsChanged);
    SignalCount tokens(*model, &AppModel::claudeTokensChanged);
    SignalCount suggestion(*model, &AppModel::suggestionChanged);
    SignalCount renaming(*model, &AppModel::renamingIDChanged);
    SignalCount expanded(*model, &AppModel::expandedIDChanged);
    SignalCount presented(*model, &AppModel::isPresentedChanged);
    int onChange = 0;
    model->setOnChange([&](const std::vector<AppModel::Row>&) { ++onChange; });

    refresh();
    EXPECT_EQ(sections.take(), 1);
    EXPECT_EQ(groups.take(), 0); // no groups before or after
    EXPECT_EQ(sessions.take(), 1);
    EXPECT_EQ(tokens.take(), 1);
    EXPECT_EQ(onChange, 1);

    // Nothing new: nobody is told, onChange is not called.
    refresh();
    EXPECT_EQ(sections.take() + sessions.take() + tokens.take() + suggestion.take(), 0);
    EXPECT_EQ(onChange, 1);

    // A session that changed state calls onChange although the rows stayed.
    snapshot.claudeSessions[0].state = ClaudeSession::State::waitingForInput;
    registry->setSnapshot(snapshot);
    refresh();
    EXPECT_EQ(sessions.take(), 1);
    EXPECT_EQ(sections.take(), 0);
    EXPECT_EQ(onChange, 2);

    // A row that differs only in its item's start date is a change of the sections.
    snapshot.items[0].startDate = Date{1'600'000'000};
    registry->setSnapshot(snapshot);
    refresh();
    EXPECT_EQ(sections.take(), 1);
    EXPECT_EQ(onChange, 3);

    model->setRenamingID(api.id);
    model->setRenamingID(api.id);
    EXPECT_EQ(renaming.take(), 1);
    model->setExpandedID(api.id);
    model->setExpandedID(api.id);
    EXPECT_EQ(expanded.take(), 1);
    model->setIsPresented(false);
    EXPECT_EQ(presented.take(), 0);
    // Setting the same presented value emits nothing and schedules no poll.
    EXPECT_EQ(clock->pendingPauses(), 0u); // no polling scheduled by an equal value
    model->setExpandedID(std::nullopt);
    // Waits until the model has stopped refreshing before the test ends.
    ASSERT_TRUE(runUntil([&] { return !AppModelProbe::isRefreshing(*model); }));
}

// What the widget shows is published at the first refresh of a run, also when nothing runs and so
// nothing changed, so that a snapshot left by an earlier run does not stay.
TEST_F(StateTest, TheFirstRefreshIsPublishedAlsoWhenNothingRuns) {
    registry->setSnapshot(RegistrySnapshot{});
    makeModel();
    std::vector<std::vector<AppModel::Row>> published;
    model->setOnChange([&](const std::vector<AppModel::Row>& rows) { published.push_back(rows); });
    refresh();
    ASSERT_EQ(published.size(), 1u);
    EXPECT_TRUE(published[0].empty());
    refresh();
    // A second empty refresh changes nothing and is not published again.
    EXPECT_EQ(published.size(), 1u);
}

TEST_F(StateTest, KnownItemsStartWithTheStoredPins) {
    auto api = makeItem("api");
    store = openStore();
    store->update([&](StoredData& data) {
        PinnedItem first(api, "first");
        PinnedItem second(api, "second");
        second.title = "api again";
        data.pinned = {first, second};
    });
    makeModel();
    auto& known = AppModelProbe::known(*model);
    ASSERT_EQ(known.size(), 1u);
    // Two pins share one id, so one known entry remains, with the later pin's title, and it is
    // marked not running.
    EXPECT_EQ(known.at(api.id).title, "api again");
    EXPECT_FALSE(known.at(api.id).isRunning);
}

TEST_F(StateTest, LaunchLogIsTheIdDotLogInTheLogFolder) {
    makeModel();
    // The path joins the test folder, logs/ and the id with .log appended.
    EXPECT_EQ(model->logURL("abc"), folder / "logs/abc.log");
}

} // namespace
} // namespace ruvo::testing
