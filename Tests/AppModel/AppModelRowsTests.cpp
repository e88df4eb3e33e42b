/*
 * Checks how AppModel builds its view from registry snapshots, stored pins and groups, and its own
 * pending transitions and errors. The result is sections, rows, group rows and the set of active
 * groups. Tests plant state through AppModelProbe (known items, transitions, errors, starting
 * groups) or through the store before makeModel, call refresh(), and then read the public
 * accessors or the probe again. Several tests also count the change signals and onChange calls
 * that a rebuild produces. The helpers look rows up by id across all sections and list the section
 * ids in order.
 */
#include "AppModel/ModelTestSupport.h"

#include "Support/Files.h"

#include <gtest/gtest.h>

namespace ruvo::testing {
namespace {

using Phase = AppModel::Phase;
using RowError = AppModel::RowError;
using ErrorAction = AppModel::ErrorAction;

class RowsTest : public ModelTest {
protected:
    // Searches only section rows, not group members; returns nullptr when no section row has the
    // id.
    const AppModel::Row* row(const std::string& id) {
        for (const auto& section : model->sections())
            for (const auto& candidate : section.rows)
                if (candidate.id() == id) return &candidate;
        return nullptr;
    }
    std::vector<std::string> sectionIDs() {
        std::vector<std::string> ids;
        for (const auto& section : model->sections()) ids.push_back(section.id());
        return ids;
    }
};

TEST_F(RowsTest, StartSettlesOnlyOnceTheItemIsOlderThanTheSettleAge) {
    makeModel();
    auto api = makeItem("api");
    // Starting at the current time makes the item younger than settleAge, so it cannot settle on
    // the first refresh.
    api.startDate = clock->now();
    // A start as the start operation leaves it: a known item marked starting, with a launch-log error
    // of an earlier attempt.
    AppModelProbe::known(*model)[api.id] = stopped(api);
    AppModelProbe::transitions(*model)[api.id] = Phase::starting(clock->now());
    AppModelProbe::errors(*model)[api.id] =
        RowError{"Não foi possível iniciar", ErrorAction::openLog(model->logURL(api.id))};
    registry->setItems({api});

    refresh();
    ASSERT_NE(row(api.id), nullptr);
    EXPECT_EQ(row(api.id)->phase, Phase::starting(clock->now()));
    EXPECT_TRUE(AppModelProbe::running(*model).empty());
    // The young item is in neither the running map nor marked running in known, so the start stays
    // pending and the earlier error stays.
    EXPECT_FALSE(AppModelProbe::known(*model).at(api.id).isRunning);
    EXPECT_TRUE(row(api.id)->error.has_value());

    clock->setNow(api.startDate->adding(4.9));
    refresh();
    // At 4.9 s the item is still too young, so the row keeps transitioning.
    EXPECT_TRUE(row(api.id)->phase.isTransitioning());

    // At exactly settleAge the item counts as old enough: the start settles and the item becomes
    // running and known as running.
    clock->setNow(api.startDate->adding(AppModel::settleAge));
    refresh();
    EXPECT_EQ(row(api.id)->phase, Phase::running());
    EXPECT_TRUE(AppModelProbe::running(*model).contains(api.id));
    EXPECT_TRUE(AppModelProbe::known(*model).at(api.id).isRunning);
    // The launch-log error goes with the settled start.
    EXPECT_EQ(row(api.id)->error, std::nullopt);
}

TEST_F(RowsTest, StartThatNeverRunsTimesOutJustAfterThirtySeconds) {
    for (Language language : {Language::portuguese, Language::english}) {
        makeModel(language);
        auto api = stopped(makeItem("api"));
        AppModelProbe::known(*model)[api.id] = api;
        Date requested = clock->now();
        AppModelProbe::transitions(*model)[api.id] = Phase::starting(requested);

        // The timeout is strict: at 29.9 s and at exactly 30.0 s the start is still pending.
        for (double elapsed : {29.9, 30.0}) {
            clock->setNow(requested.adding(elapsed));
            refresh();
            EXPECT_EQ(row(api.id)->phase, Phase::starting(requested)) << elapsed;
        }
        clock->setNow(requested.adding(30.1));
        refresh();
        EXPECT_EQ(row(api.id)->phase, Phase::stopped());
        std::string message = language == Language::portuguese ? "Não iniciou" : "Did not start";
        // After 30.1 s the row falls back to stopped with a localised message, and its action
        // opens logs/<id>.log under the test folder.
        EXPECT_EQ(row(api.id)->error, (RowError{message, ErrorAction::openLog(folder / ("logs/" + api.id + ".log"))}));
        // The clock is reset so the second language starts from the same time.
        clock->setNow(requested);
    }
}

TEST_F(RowsTest, StopsSettleWhenTheItemIsGoneAndErrorsStayAsTheirActionSays) {
    makeModel();
    auto api = makeItem("api");
    auto web = makeItem("web");
    auto db = makeItem("db", ProcessCategory::database);
    auto cache = makeItem("cache", ProcessCategory::database);
    auto gone = makeItem("gone");
    auto& transitions = AppModelProbe::transitions(*model);
    auto& errors = AppModelProbe::errors(*model);
    Date longAgo = clock->now().adding(-3600);
    transitions[api.id] = Phase::stopping(longAgo);
    transitions[gone.id] = Phase::stopping(longAgo);
    // Each error carries a different action, or none, to show which errors survive a rebuild.
    errors[api.id] = RowError{"Não iniciou", ErrorAction::openLog("/logs/api.log")};
    errors[gone.id] = RowError{"Porta 80 ocupada", std::nullopt};
    errors[web.id] = RowError{"Não foi possível parar", ErrorAction::forceStop(web.id)};
    errors[db.id] = RowError{"Porta 5432 ocupada", ErrorAction::showItem(cache.id)};
    errors[cache.id] = RowError{"Não foi possível iniciar", ErrorAction::openLog("/logs/cache.log")};
    // gone is not in the registry, so only this known entry gives it a row once its stop settles.
    AppModelProbe::known(*model)[gone.id] = stopped(gone);
    registry->setItems({api, web, db, cache});

    refresh();
    // A stop still running stays pending with its launch-log error; one that is gone settles and
    // keeps its error.
    EXPECT_EQ(transitions, (std::map<std::string, Phase>{{api.id, Phase::stopping(longAgo)}}));
    EXPECT_TRUE(errors.contains(api.id));
    EXPECT_TRUE(errors.contains(gone.id));
    // Running with nothing pending: only the launch-log error goes.
    EXPECT_TRUE(errors.contains(web.id));
    EXPECT_TRUE(errors.contains(db.id));
    // cache runs with nothing pending, so its openLog error is dropped; web and db keep theirs
    // because their actions are forceStop and showItem.
    EXPECT_FALSE(errors.contains(cache.id));
    EXPECT_EQ(row(api.id)->phase, Phase::stopping(longAgo));
    // api is still registered, so its hour-old stop neither settles nor times out here.
    EXPECT_EQ(row(gone.id)->phase, Phase::stopped());
}

TEST_F(RowsTest, NothingPendingChangesNothing) {
    makeModel();
    registry->setItems({makeItem("api")});
    refresh();
    SignalCount sections(*model, &AppModel::sectionsChanged);
    // With no transitions and no errors, resolving and then rebuilding without force must change
    // no state and emit no signal.
    AppModelProbe::resolveTransitions(*model);
    AppModelProbe::rebuild(*model, false);
    EXPECT_EQ(sections.count(), 0);
    EXPECT_TRUE(AppModelProbe::transitions(*model).empty());
    EXPECT_TRUE(AppModelProbe::errors(*model).empty());
}

TEST_F(RowsTest, SettleFilterRunningAndKnownItems) {
    makeModel();
    auto young = makeItem("young");
    // 4.9 s and 5.0 s before now fall on either side of the settle boundary; an item exactly
    // settleAge old counts as settled.
    young.startDate = clock->now().adding(-4.9);
    auto old = makeItem("old");
    old.startDate = clock->now().adding(-5.0);
    auto undated = makeItem("undated");
    auto unstartable = makeItem("unstartable");
    unstartable.launch.reset();
    // Both twins get the same id and differ only in pid, which tests which duplicate the running
    // map keeps.
    auto first = makeItem("twin", ProcessCategory::server, 1);
    auto second = makeItem("twin", ProcessCategory::server, 2);
    registry->setItems({young, old, undated, unstartable, first, second});

    refresh();
    const auto& running = AppModelProbe::running(*model);
    const auto& known = AppModelProbe::known(*model);
    EXPECT_FALSE(running.contains(young.id));
    EXPECT_FALSE(known.contains(young.id));
    EXPECT_TRUE(running.contains(old.id) && known.contains(old.id));
    // An item with no start date counts as settled straight away.
    EXPECT_TRUE(running.contains(undated.id) && known.contains(undated.id));
    EXPECT_TRUE(running.contains(unstartable.id));
    // An item without a launch command runs and has a row, but it is not recorded as known.
    EXPECT_FALSE(known.contains(unstartable.id));
    // Of two registry items with the same id, the first in registry order (pid 1) is kept.
    EXPECT_EQ(running.at(first.id).root->pid, 1);
    EXPECT_EQ(row(young.id), nullptr);
    EXPECT_NE(row(unstartable.id), nullptr);
}

TEST_F(RowsTest, SectionsFollowTheStyleOrderAndRowsTheCollatedTitle) {
    makeModel();
    std::vector<DetectedItem> items = {makeItem("web 10"),
                                       makeItem("web 2"),
                                       makeItem("Api"),
                                       makeItem("queue", ProcessCategory("queue")),
                                       makeItem("broker", ProcessCategory("broker")),
                                       makeItem("vite", ProcessCategory::node),
                                       makeItem("Álvaro", ProcessCategory::database),
                                       makeItem("zeta", ProcessCategory::database),
                                       makeItem("beta", ProcessCategory::database)};
    // Two rows with the same title are ordered by id.
    auto same1 = makeItem("same-1");
    same1.title = "same";
    auto same2 = makeItem("same-2");
    same2.title = "same";
    items.push_back(same2);
    items.push_back(same1);
    registry->setItems(items);
    refresh();

    // Built-in categories come in style order (node, database, server) and the custom ones follow:
    // broker before queue, although queue was listed first.
    EXPECT_EQ(sectionIDs(), (std::vector<std::string>{"node", "database", "server", "broker", "queue"}));
    // The collation ignores accents and case and compares numbers by value: Álvaro before beta,
    // Api before same, web 2 before web 10.
    EXPECT_EQ(titles(model->sections()[1]), (std::vector<std::string>{"Álvaro", "beta", "zeta"}));
    EXPECT_EQ(titles(model->sections()[2]), (std::vector<std::string>{"Api", "same", "same", "web 2", "web 10"}));
    std::string firstSame = std::min(same1.id, same2.id);
    EXPECT_EQ(model->sections()[2].rows[1].id(), firstSame);
    EXPECT_EQ(model->runningCount(), 11);
    EXPECT_EQ(model->rows().size(), 11u);
    // rows() flattens the sections in order, so its first row is the only node row.
    EXPECT_EQ(model->rows().front().title, "vite");
}

TEST_F(RowsTest, PinsGiveTitlesAndListingAndGroupsTheirMembers) {
    auto named = makeItem("named");
    auto plain = makeItem("plain");
    auto member = makeItem("member");
    auto knownOnly = stopped(makeItem("known-only"));
    Uuid groupID = Uuid::random();
    store = openStore();
    store->update([&](StoredData& data) {
        data.pinned.push_back(PinnedItem(named, "My name"));
        data.pinned.push_back(PinnedItem(plain, std::nullopt));
        PinnedItem unlisted(member, std::nullopt);
        unlisted.isListed = false;
        data.pinned.push_back(unlisted);
        // The group lists an id that matches nothing, so member rows come only from ids the model
        // can resolve.
        data.groups.push_back(ItemGroup(groupID, "g", {"nowhere", member.id, named.id}));
        data.groups.push_back(ItemGroup(Uuid::random(), "empty", {}));
    });
    makeModel();
    AppModelProbe::known(*model)[knownOnly.id] = knownOnly;
    registry->setItems({named});
    refresh();

    ASSERT_NE(row(named.id), nullptr);
    EXPECT_EQ(row(named.id)->title, "My name");
    EXPECT_TRUE(row(named.id)->isPinned);
    EXPECT_EQ(row(plain.id)->title, "plain");
    // A pinned item that is not running still gets a row, in the stopped phase.
    EXPECT_EQ(row(plain.id)->phase, Phase::stopped());
    EXPECT_TRUE(row(plain.id)->isPinned);
    EXPECT_FALSE(row(knownOnly.id)->isPinned);
    // Stored only for the group: a member row, but no section row while stopped.
    EXPECT_EQ(row(member.id), nullptr);
    ASSERT_EQ(model->groups().size(), 2u);
    const auto& group = model->groups()[0];
    ASSERT_EQ(group.members.size(), 2u);
    EXPECT_EQ(group.members[0].id(), member.id);
    // Members follow the stored order of the group's ids, and the unknown id is skipped.
    EXPECT_EQ(group.members[1].id(), named.id);
    EXPECT_EQ(group.runningCount(), 1);
    EXPECT_FALSE(group.isTransitioning());
    EXPECT_TRUE(model->groups()[1].members.empty());
    EXPECT_EQ(model->groups()[1].runningCount(), 0);

    // Once it runs it is in its section too, not pinned; a pending start makes the group transitioning.
    AppModelProbe::transitions(*model)[member.id] = Phase::starting(clock->now());
    refresh();
    ASSERT_NE(row(member.id), nullptr);
    // Once the member is starting it has a section row, and isPinned is false because its pin is
    // unlisted.
    EXPECT_FALSE(row(member.id)->isPinned);
    // A pending start makes the group transitioning but does not yet count as running.
    EXPECT_EQ(model->groups()[0].runningCount(), 1);
    EXPECT_TRUE(model->groups()[0].isTransitioning());
    registry->setItems({named, member});
    refresh();
    EXPECT_EQ(row(member.id)->phase, Phase::running());
    EXPECT_EQ(model->groups()[0].runningCount(), 2);
}

TEST_F(RowsTest, StaleActiveGroupsLoseTheirMarkUnlessBeingStarted) {
    auto api = makeItem("api");
    Uuid starting = Uuid::random(), live = Uuid::random(), idle = Uuid::random(), deleted = Uuid::random(),
         empty = Uuid::random();
    store = openStore();
    store->update([&](StoredData& data) {
        data.groups.push_back(ItemGroup(starting, "starting", {"stopped-member"}));
        data.groups.push_back(ItemGroup(live, "live", {"stopped-member", api.id}));
        data.groups.push_back(ItemGroup(idle, "idle", {"stopped-member"}));
        data.groups.push_back(ItemGroup(empty, "empty", {}));
    });
    makeModel();
    registry->setItems({api});
    refresh(); // derives {live}
    // Mark every group active as group start would, and let the rebuild judge them.
    AppModelProbe::startingGroups(*model) = {starting};
    std::set<Uuid> all = {starting, live, idle, deleted, empty};
    SignalCount active(*model, &AppModel::activeGroupIDsChanged);
    AppModelProbe::activeGroupIDs(*model) = all;
    refresh();
    // idle has no running member, deleted does not exist and empty has no members, so only
    // starting and live remain, in one signal.
    EXPECT_EQ(model->activeGroupIDs(), (std::set<Uuid>{starting, live}));
    EXPECT_EQ(active.take(), 1);
    // Nothing stale: the set is not touched.
    refresh();
    EXPECT_EQ(active.take(), 0);
}

// An observer of any one list reads the others as of the same rebuild: here the last member of an
// active group stops, which changes its row, the group row and the active set together.
TEST_F(RowsTest, ObserversOfOneListSeeTheOthersAlreadyRebuilt) {
    auto api = makeItem("api");
    Uuid groupID = Uuid::random();
    store = openStore();
    store->update([&](StoredData& data) {
        data.pinned.push_back(PinnedItem(api, std::nullopt));
        data.groups.push_back(ItemGroup(groupID, "g", {api.id}));
    });
    makeModel();
    registry->setItems({api});
    refresh(); // derives the group as active
    ASSERT_EQ(model->activeGroupIDs(), std::set<Uuid>{groupID});

    struct Seen {
        bool apiStopped = false;
        bool groupInactive = false;
    };
    std::map<std::string, Seen> seen;
    // Records, from inside each signal's handler, what the other lists already show at that
    // moment.
    auto look = [&](const std::string& signal) {
        Seen now;
        for (const auto& section : model->sections())
            for (const auto& candidate : section.rows)
                if (candidate.id() == api.id) now.apiStopped = candidate.phase == Phase::stopped();
        for (const auto& group : model->groups())
            if (group.group.id == groupID) now.groupInactive = !group.isActive;
        // The group counts as inactive only if its row says so and the active set has dropped it
        // too.
        now.groupInactive = now.groupInactive && !model->activeGroupIDs().contains(groupID);
        seen[signal] = now;
    };
    QObject::connect(model.get(), &AppModel::activeGroupIDsChanged, [&] { look("active"); });
    QObject::connect(model.get(), &AppModel::groupsChanged, [&] { look("groups"); });
    QObject::connect(model.get(), &AppModel::sectionsChanged, [&] { look("sections"); });

    registry->setItems({});
    refresh();
    // Each of the three signals fired during the one rebuild.
    ASSERT_EQ(seen.size(), 3u);
    for (const auto& [signal, state] : seen) {
        EXPECT_TRUE(state.apiStopped) << signal;
        EXPECT_TRUE(state.groupInactive) << signal;
    }
}

TEST_F(RowsTest, RebuildCallsOnChangeOnlyWhenSomethingChangedOrWhenAsked) {
    makeModel();
    int calls = 0;
    std::vector<AppModel::Row> last;
    AppModelProbe::rebuild(*model, false);
    // Without an onChange callback and with nothing changed, there is nothing to call.
    EXPECT_EQ(calls, 0);
    model->setOnChange([&](const std::vector<AppModel::Row>& rows) {
        ++calls;
        last = rows;
    });
    AppModelProbe::known(*model)[makeItem("api").id] = stopped(makeItem("api"));
    // A new known item changes the rows, so the non-forced rebuild calls onChange once with the
    // same rows that rows() returns.
    AppModelProbe::rebuild(*model, false);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(last, model->rows());
    AppModelProbe::rebuild(*model, false);
    EXPECT_EQ(calls, 1);
    // Passing true forces the call even though nothing changed.
    AppModelProbe::rebuild(*model, true);
    EXPECT_EQ(calls, 2);
}

TEST_F(RowsTest, PinsFollowTheirDetectedItemsAndHistoryReachesTheStoreFile) {
    auto api = makeItem("api");
    auto unstartable = makeItem("unstartable");
    Date pinnedAt{1'650'000'000};
    store = openStore();
    store->update([&](StoredData& data) {
        PinnedItem pin(api, "Mine");
        pin.pinnedAt = pinnedAt;
        pin.isListed = false;
        data.pinned.push_back(pin);
        PinnedItem other(unstartable, std::nullopt);
        other.pinnedAt = pinnedAt;
        data.pinned.push_back(other);
    });
    makeModel();
    api.launch->command = "api --port 9000";
    api.title = "api renamed";
    unstartable.launch.reset();
    unstartable.title = "unstartable renamed";
    registry->setItems({api, unstartable});
    // The refresh updates each stored pin from its detected item while keeping what belongs to the
    // pin.
    refresh();

    const auto& pins = store->data().pinned;
    ASSERT_EQ(pins.size(), 2u);
    EXPECT_EQ(pins[0].launch->command, "api --port 9000");
    EXPECT_EQ(pins[0].title, "api renamed");
    EXPECT_EQ(pins[0].customName, "Mine");
    EXPECT_EQ(pins[0].pinnedAt, pinnedAt);
    // The custom name, pinnedAt and the unlisted flag all survive the update.
    EXPECT_FALSE(pins[0].isListed);
    EXPECT_EQ(pins[1].title, "unstartable");
    // A detected item without a launch leaves the pin's old title and launch in place.
    EXPECT_TRUE(pins[1].launch.has_value());
    EXPECT_EQ(store->data().history.at(api.id).days, std::vector<std::string>{"2023-11-14"});

    // The store is saved through the writer, so the test waits for it before reading the file
    // back.
    writer->waitUntilIdle();
    auto onDisk = Store::decode(readFile(storePath()));
    ASSERT_TRUE(onDisk);
    EXPECT_EQ(*onDisk, store->data());
}

TEST_F(RowsTest, SuggestionAppearsOnTheThirdDayAndTellsOnlyOnChange) {
    auto api = makeItem("api");
    registry->setItems({api});
    makeModel();
    SignalCount suggestion(*model, &AppModel::suggestionChanged);
    for (int day = 0; day < 2; ++day) {
        refresh();
        // Each pass moves the clock one day (86400 s) ahead, so the three refreshes fall on three
        // separate days.
        clock->setNow(clock->now().adding(86400));
    }
    EXPECT_EQ(model->suggestion(), std::nullopt);
    refresh();
    ASSERT_TRUE(model->suggestion().has_value());
    EXPECT_EQ(model->suggestion()->item.id(), api.id);
    // The suggestion appears on the third day and signals once; the same suggestion again is not
    // signalled.
    EXPECT_EQ(suggestion.take(), 1);
    refresh();
    EXPECT_EQ(suggestion.take(), 0);
}

} // namespace
} // namespace ruvo::testing
