/*
 * Tests how the app model starts, stops, force-stops and toggles items against a scripted
 * registry, checking the row's phase, its error and what the registry was asked. Each test either
 * uses ControlTest::setUp or seeds the model's known items, errors, port owners and transitions
 * through AppModelProbe, then rebuilds. The tasks returned by start, stop and forceStop are
 * awaited with finish or runUntil. Registry holds on control answers and refreshes fix the order
 * of events. A log capture counts the model's lines, so each failure can be checked to log exactly
 * one line.
 */
#include "AppModel/ModelTestSupport.h"
#include "Support/LogCapture.h"

#include <gtest/gtest.h>

namespace ruvo::testing {
namespace {

using Phase = AppModel::Phase;
using RowError = AppModel::RowError;
using ErrorAction = AppModel::ErrorAction;

// Fixture adding a one-call model setup and a count of the model's log lines.
class ControlTest : public ModelTest {
protected:
    // A model whose first refresh saw `running` running and knows `stoppedItems` from stored pins.
    void setUp(std::vector<DetectedItem> running, std::vector<DetectedItem> stoppedItems = {}) {
        makeModel();
        // Seeded before the first refresh, so these items have stopped rows even though the
        // registry reports only `running`.
        for (auto& item : stoppedItems) AppModelProbe::known(*model)[item.id] = stopped(item);
        registry->setItems(std::move(running));
        refresh();
    }
    // Lines under the model's category that name `parts`.
    int logged(std::initializer_list<std::string> parts) const {
        return log.countContaining("com.kesp.ruvo.model", parts);
    }

    LogCapture log;
};

// A start refused because a port is taken never reaches the registry. The error names the port,
// and either offers to show the item holding it or names the foreign process and its pid.
TEST_F(ControlTest, StartRefusedByABusyPortNamesWhatHoldsIt) {
    struct Case {
        const char* name;
        Language language;
        std::vector<uint16_t> ports;
        std::map<uint16_t, PortOwner> owners;
        RowError expected;
    };
    // The third case holds both ports, and 3001 is reported because it comes first in the item's
    // own list, not because it is lower.
    const Case cases[] = {
        {"held by another item",
         Language::portuguese,
         {3000, 3001},
         {{3001, {77, "node", "x-item"}}},
         {"Porta 3001 ocupada", ErrorAction::showItem("x-item")}},
        {"held by a process of no item",
         Language::portuguese,
         {5432},
         {{5432, {812, "postgres", std::nullopt}}},
         {"Porta 5432 ocupada por postgres (pid 812)", std::nullopt}},
        {"the first port in the item's own order",
         Language::portuguese,
         {3001, 3000},
         {{3000, {1, "a", std::nullopt}}, {3001, {2, "b", "x-item"}}},
         {"Porta 3001 ocupada", ErrorAction::showItem("x-item")}},
        {"in English",
         Language::english,
         {5432},
         {{5432, {812, "postgres", std::nullopt}}},
         {"Port 5432 in use by postgres (pid 812)", std::nullopt}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        makeModel(c.language);
        auto api = stopped(makeItem("api"));
        api.ports = c.ports;
        AppModelProbe::known(*model)[api.id] = api;
        AppModelProbe::portOwners(*model) = c.owners;
        // A busy-port refusal replaces an earlier error of the row.
        AppModelProbe::errors(*model)[api.id] = RowError{"older", std::nullopt};
        // Rebuilt so the seeded state reaches the rows before start is called.
        AppModelProbe::rebuild(*model, false);

        ASSERT_TRUE(finish(model->start(api.id)));
        EXPECT_EQ(rowOf(api.id)->phase, Phase::stopped());
        EXPECT_EQ(rowOf(api.id)->error, c.expected);
        // A refusal leaves no pending transition behind, so the row stays plainly stopped.
        EXPECT_TRUE(AppModelProbe::transitions(*model).empty());
    }
    // Checked after every case: no case reached the registry.
    EXPECT_TRUE(registry->started().empty());
}

TEST_F(ControlTest, StartMarksTheRowAtOnceAndReachesTheRegistryOnce) {
    auto api = makeItem("api");
    setUp({}, {api});
    AppModelProbe::errors(*model)[api.id] = RowError{"Porta 3000 ocupada", ErrorAction::showItem("x")};
    // Taken before start, so the starting phase must carry this exact time.
    Date requested = clock->now();

    auto first = model->start(api.id);
    auto second = model->start(api.id);
    // Marked before anything was awaited; the earlier error is gone.
    EXPECT_EQ(rowOf(api.id)->phase, Phase::starting(requested));
    EXPECT_EQ(rowOf(api.id)->error, std::nullopt);
    ASSERT_TRUE(finish(std::move(first)));
    ASSERT_TRUE(finish(std::move(second)));
    EXPECT_EQ(registry->started(), std::vector<std::string>{api.id});
    // Accepted is not running: the phase waits for a refresh that sees the item.
    settle();
    EXPECT_EQ(rowOf(api.id)->phase, Phase::starting(requested));

    // A running item, or one with a pending stop, is not started.
    registry->setItems({api});
    // One fast polling pause brings a refresh that sees api running, which ends the starting
    // phase.
    advance(AppModel::fastPollingPause);
    EXPECT_EQ(rowOf(api.id)->phase, Phase::running());
    ASSERT_TRUE(finish(model->start(api.id)));
    // The count stays 1, so the start on a running item did not reach the registry.
    EXPECT_EQ(registry->started().size(), 1u);
}

TEST_F(ControlTest, FailedStartOffersTheLaunchLogUntilTheItemRuns) {
    auto api = makeItem("api");
    setUp({}, {api});
    registry->failStarts({api.id});

    ASSERT_TRUE(finish(model->start(api.id)));
    EXPECT_EQ(rowOf(api.id)->phase, Phase::stopped());
    EXPECT_TRUE(AppModelProbe::transitions(*model).empty());
    // The offered action opens logs/<id>.log under the test folder.
    EXPECT_EQ(rowOf(api.id)->error,
              (RowError{"Não foi possível iniciar", ErrorAction::openLog(folder / ("logs/" + api.id + ".log"))}));
    // The registry's message behind it, with the item id (ScriptedRegistry's launch failure reads "scripted"),
    // one line per failure.
    EXPECT_EQ(logged({"start of", api.id, "failed", "scripted"}), 1);
    EXPECT_EQ(logged({"failed"}), 1);

    // Started some other way, the item runs: the log offer goes by itself.
    settle();
    registry->setItems({api});
    refresh();
    EXPECT_EQ(rowOf(api.id)->phase, Phase::running());
    EXPECT_EQ(rowOf(api.id)->error, std::nullopt);
}

// A failed polite stop keeps the row running and offers a forced stop. A failed forced stop offers
// nothing further.
TEST_F(ControlTest, PoliteStopThatFailsOffersAForcedStop) {
    auto api = makeItem("api");
    setUp({api});
    registry->failStops({api.id});

    ASSERT_TRUE(finish(model->stop(api.id, false)));
    EXPECT_EQ(rowOf(api.id)->phase, Phase::running());
    EXPECT_EQ(rowOf(api.id)->error, (RowError{"Não foi possível parar", ErrorAction::forceStop(api.id)}));
    // ScriptedRegistry's refusal is ProviderError::notRunning, "not running".
    EXPECT_EQ(logged({"stop of", api.id, "failed", "not running"}), 1);

    // The offered forced stop fails too: the same message, nothing more to offer.
    ASSERT_TRUE(finish(model->forceStop(api.id)));
    // The scripted registry records a forced stop as the id with "!" appended, so the list shows
    // the polite stop, then the forced one.
    EXPECT_EQ(registry->stopped(), (std::vector<std::string>{api.id, api.id + "!"}));
    EXPECT_EQ(rowOf(api.id)->error, (RowError{"Não foi possível parar", std::nullopt}));
    EXPECT_EQ(logged({"forced stop of", api.id, "failed", "not running"}), 1);
    EXPECT_EQ(logged({"failed"}), 2);

    // It succeeds: the error is cleared and the row is stopped once the item is gone.
    registry->failStops({});
    // Lets a successful control call change what the registry reports, so the refresh after the
    // forced stop no longer sees api.
    registry->setControlEffects(true);
    ASSERT_TRUE(finish(model->forceStop(api.id)));
    EXPECT_EQ(rowOf(api.id)->phase, Phase::stopped());
    EXPECT_EQ(rowOf(api.id)->error, std::nullopt);
    EXPECT_EQ(logged({"failed"}), 2) << "a stop that succeeds logs nothing";
}

// Trace: setUp's refresh is the first and the polling's is the second, and it is held. The stop
// answer arrives while the second is under way, so a third refresh is queued. Releasing the second
// must not finish the stop. Only releasing the third, begun after the answer, does.
TEST_F(ControlTest, StopReturnsOnlyAfterARefreshBegunAfterTheAnswer) {
    auto api = makeItem("api");
    setUp({api});
    registry->setControlEffects(true);
    registry->holdControl(true);
    registry->holdRefreshes(true);

    auto stopping = model->stop(api.id, false);
    ASSERT_TRUE(runUntil([&] { return registry->stopped().size() == 1 && registry->refreshesStarted() == 2; }));
    EXPECT_TRUE(rowOf(api.id)->phase.isTransitioning());
    // The polling's refresh is under way; the answer comes while it runs.
    registry->holdControl(false);
    ASSERT_TRUE(runUntil([&] { return AppModelProbe::hasQueuedRefresh(*model); }));
    registry->letRefreshesPass(1);
    ASSERT_TRUE(runUntil([&] { return registry->refreshesStarted() == 3; }));
    EXPECT_FALSE(stopping.isReady()) << "returned after a refresh that began before the answer";
    registry->letRefreshesPass(1);
    ASSERT_TRUE(finish(std::move(stopping)));
    registry->holdRefreshes(false);
    EXPECT_EQ(rowOf(api.id)->phase, Phase::stopped());
}

TEST_F(ControlTest, ForcedStopGetsThroughAPendingPoliteStop) {
    auto api = makeItem("api");
    auto db = makeItem("db");
    setUp({api, db});
    registry->holdControl(true);
    Date requested = clock->now();
    auto polite = model->stop(api.id, false);
    ASSERT_TRUE(runUntil([&] { return registry->stopped().size() == 1; }));
    AppModelProbe::errors(*model)[api.id] = RowError{"Não foi possível parar", std::nullopt};

    clock->setNow(requested.adding(3));
    auto forced = model->forceStop(api.id);
    ASSERT_TRUE(runUntil([&] { return registry->stopped().size() == 2; }));
    EXPECT_EQ(registry->stopped(), (std::vector<std::string>{api.id, api.id + "!"}));
    EXPECT_EQ(rowOf(api.id)->phase, Phase::stopping(requested));
    EXPECT_EQ(rowOf(api.id)->error, std::nullopt);

    // While a start is pending a forced stop does nothing.
    AppModelProbe::transitions(*model)[db.id] = Phase::starting(requested);
    auto ignored = model->forceStop(db.id);
    // A forced stop on a starting item returns an already-finished task and asks nothing of the
    // registry.
    EXPECT_TRUE(ignored.isReady());

    registry->holdControl(false);
    ASSERT_TRUE(finish(std::move(polite)));
    ASSERT_TRUE(finish(std::move(forced)));
    // Releasing the held answers adds no further stop calls.
    EXPECT_EQ(registry->stopped().size(), 2u);
}

TEST_F(ControlTest, ToggleStartsStoppedRowsAndStopsRunningOnes) {
    auto api = makeItem("api");
    auto web = makeItem("web");
    auto db = makeItem("db");
    setUp({api}, {web, db});
    AppModelProbe::transitions(*model)[db.id] = Phase::starting(clock->now());
    AppModelProbe::rebuild(*model, false);

    // The unknown id and the already-starting db are both ignored.
    model->toggle("no such row", false);
    model->toggle(db.id, false);
    model->toggle(web.id, true);
    model->toggle(api.id, true);
    EXPECT_TRUE(rowOf(web.id)->phase.isTransitioning());
    EXPECT_TRUE(rowOf(api.id)->phase.isTransitioning());
    // Two answers are expected: web's start and api's forced stop.
    ASSERT_TRUE(runUntil([&] { return registry->controlAnswered() == 2; }));
    settle();
    EXPECT_EQ(registry->started(), std::vector<std::string>{web.id});
    EXPECT_EQ(registry->stopped(), std::vector<std::string>{api.id + "!"});
}

} // namespace
} // namespace ruvo::testing
