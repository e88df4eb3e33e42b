/*
 * Checks how AppModel runs refreshes and schedules its background work, using ModelTest's fake
 * registry and fake clock. Refreshes can be held in the registry so that calls overlap. runUntil
 * then spins the event loop until the handles or counters settle, and advance() moves the clock
 * past scheduled pauses. pendingPauses counts the pauses now waiting on the clock, which shows
 * which loops are asleep. PlanUsageTest replaces the plan fetch with a queue of answers and
 * records each directory it is asked for.
 */
#include "AppModel/ModelTestSupport.h"

#include <gtest/gtest.h>

namespace ruvo::testing {
namespace {

class RefreshTest : public ModelTest {};

TEST_F(RefreshTest, RefreshWithNothingInFlightRunsExactlyOne) {
    makeModel();
    registry->setItems({makeItem("api")});
    // The fixture's refresh() returns only once the refresh has finished, so the counters can be
    // read straight after it.
    refresh();
    EXPECT_EQ(registry->refreshesFinished(), 1);
    ASSERT_EQ(model->sections().size(), 1u);
    EXPECT_EQ(model->sections()[0].rows[0].title, "api");
}

TEST_F(RefreshTest, CallersDuringARefreshShareOneFollowUp) {
    makeModel();
    registry->holdRefreshes(true);
    // Holding refreshes keeps the first call inside the registry, so the next three calls arrive
    // while a refresh is in flight.
    auto first = model->refresh();
    ASSERT_TRUE(runUntil([&] { return registry->refreshesStarted() == 1; }));

    auto second = model->refresh();
    auto third = model->refresh();
    auto fourth = model->refresh();
    // The three overlapping callers all wait on one shared follow-up, so the registry sees 2
    // refreshes in total, not 4.
    EXPECT_FALSE(second.isReady());

    registry->holdRefreshes(false);
    ASSERT_TRUE(runUntil([&] { return first.isReady() && second.isReady() && third.isReady() && fourth.isReady(); }));
    EXPECT_EQ(registry->refreshesStarted(), 2);
    // Once every handle is ready nothing is still running, so the follow-up did not queue a
    // further run.
    EXPECT_FALSE(AppModelProbe::isRefreshing(*model));
}

TEST_F(RefreshTest, CallerWhileTheFollowUpWaitsReturnsAfterIt) {
    makeModel();
    registry->holdRefreshes(true);
    auto first = model->refresh();
    ASSERT_TRUE(runUntil([&] { return registry->refreshesStarted() == 1; }));
    auto followUp = model->refresh();

    // The first refresh ends; the follow-up starts and is held in its turn.
    registry->letRefreshesPass(1);
    // Only the first held refresh is let through; the follow-up then reaches the registry and is
    // held, which makes the started count 2.
    ASSERT_TRUE(runUntil([&] { return first.isReady() && registry->refreshesStarted() == 2; }));
    // This caller arrives while the follow-up is already running rather than waiting, so it cannot
    // join it.
    auto late = model->refresh();
    // The follow-up is still held in the registry, so its handle is not ready yet.
    EXPECT_FALSE(followUp.isReady());

    registry->holdRefreshes(false);
    ASSERT_TRUE(runUntil([&] { return late.isReady() && followUp.isReady(); }));
    // The late caller found the follow-up running and queued one more.
    EXPECT_EQ(registry->refreshesStarted(), 3);
}

TEST_F(RefreshTest, PollingIsSlowWhileHiddenAndIdleAndFastOtherwise) {
    makeModel();
    registry->setItems({makeItem("api")});
    model->start();
    // Only the polling pauses: without credentials the plan-usage task has ended.
    ASSERT_TRUE(runUntil([&] { return registry->refreshesFinished() == 1 && clock->pendingPauses() == 1; }));
    // Hidden and with nothing pending, the polling loop chooses the slow pause.
    EXPECT_EQ(clock->nextPause(), AppModel::slowPollingPause);

    // Showing the popover refreshes at once and paces the polling at 1.5 s.
    model->setIsPresented(true);
    ASSERT_TRUE(runUntil([&] { return registry->refreshesFinished() == 2 && !AppModelProbe::isRefreshing(*model); }));
    EXPECT_EQ(clock->nextPause(), AppModel::fastPollingPause);
    // Passing one fast pause triggers exactly one more poll, so the finished count goes from 2 to
    // 3.
    advance(AppModel::fastPollingPause);
    EXPECT_EQ(registry->refreshesFinished(), 3);

    // Setting the same value changes nothing.
    model->setIsPresented(true);
    ASSERT_TRUE(runUntil([&] { return !AppModelProbe::isRefreshing(*model); }));
    EXPECT_EQ(registry->refreshesFinished(), 3);

    model->setIsPresented(false);
    // Hiding the popover also refreshes at once (3 to 4), and the pace goes back to slow.
    ASSERT_TRUE(runUntil([&] { return registry->refreshesFinished() == 4 && !AppModelProbe::isRefreshing(*model); }));
    EXPECT_EQ(clock->nextPause(), AppModel::slowPollingPause);

    // A pending start keeps the pace fast while hidden; once it has settled the pace is slow again.
    AppModelProbe::transitions(*model).emplace(makeItem("api").id, AppModel::Phase::starting(clock->now()));
    advance(AppModel::slowPollingPause);
    EXPECT_EQ(registry->refreshesFinished(), 5);
    EXPECT_TRUE(AppModelProbe::transitions(*model).empty());
    EXPECT_EQ(clock->nextPause(), AppModel::slowPollingPause);

    AppModelProbe::transitions(*model).emplace(makeItem("api").id, AppModel::Phase::stopping(clock->now()));
    advance(AppModel::slowPollingPause);
    EXPECT_EQ(clock->nextPause(), AppModel::fastPollingPause);
    // The fast pause is an exact boundary: 0.01 s short of it the count stays at 6, and at the
    // full pause it reaches 7.
    advance(AppModel::fastPollingPause - 0.01);
    EXPECT_EQ(registry->refreshesFinished(), 6);
    advance(0.01);
    EXPECT_EQ(registry->refreshesFinished(), 7);
}

TEST_F(RefreshTest, ChangeSignalsLeadToOneRefreshAfterTheDelay) {
    makeModel();
    model->start();
    ASSERT_TRUE(runUntil([&] { return registry->refreshesFinished() == 1 && !AppModelProbe::isRefreshing(*model); }));

    // The change signal schedules a delay pause next to the polling pause, hence two pending
    // pauses.
    registry->signalChange();
    ASSERT_TRUE(runUntil([&] { return clock->pendingPauses() == 2; }));
    EXPECT_EQ(clock->nextPause(), AppModel::changeDelay);
    advance(AppModel::changeDelay - 0.01);
    // No refresh starts until the full changeDelay has passed.
    EXPECT_EQ(registry->refreshesStarted(), 1);
    advance(0.01);
    EXPECT_EQ(registry->refreshesFinished(), 2);

    // Ten signals while a refresh runs: one more refresh, not ten.
    registry->holdRefreshes(true);
    registry->signalChange();
    ASSERT_TRUE(runUntil([&] { return clock->pendingPauses() == 2; }));
    // The delayed refresh becomes the third to start, and the registry holds it.
    clock->advance(AppModel::changeDelay);
    ASSERT_TRUE(runUntil([&] { return registry->refreshesStarted() == 3; }));
    for (int i = 0; i < 10; ++i) registry->signalChange();
    registry->holdRefreshes(false);
    // All ten signals collapse into a single pending delay pause once the held refresh is
    // released.
    ASSERT_TRUE(runUntil([&] { return clock->pendingPauses() == 2; }));
    advance(AppModel::changeDelay);
    ASSERT_TRUE(runUntil([&] { return clock->pendingPauses() == 1; }));
    // The third refresh finished on release and one delayed refresh followed it, giving 4; only
    // the polling pause remains.
    EXPECT_EQ(registry->refreshesFinished(), 4);
    advance(AppModel::changeDelay);
    // No further delayed refresh follows, so the ten signals led to just one.
    EXPECT_EQ(registry->refreshesFinished(), 4);
}

// Serves queued answers in order and records every directory asked for; an empty queue answers
// unavailable. The mutex guards both vectors because the fetch runs on a worker while the test
// reads them.
class PlanUsageTest : public ModelTest {
protected:
    ClaudePlanUsageClient::Result planFetch(const std::string& directory) override {
        std::lock_guard lock(mutex);
        directories.push_back(directory);
        if (answers.empty()) return std::unexpected(ClaudePlanUsageClient::Failure::unavailable);
        auto answer = answers.front();
        answers.erase(answers.begin());
        return answer;
    }
    int fetches() {
        std::lock_guard lock(mutex);
        return static_cast<int>(directories.size());
    }

    std::mutex mutex;
    std::vector<ClaudePlanUsageClient::Result> answers;
    std::vector<std::string> directories;
};

TEST_F(PlanUsageTest, KeepsTheLastValueUntilCredentialsAreGoneForGood) {
    ClaudePlanUsage usage{ClaudePlanUsage::Window{42, Date{1'700'003'600}}, std::nullopt};
    ClaudePlanUsage later{ClaudePlanUsage::Window{43, Date{1'700'003'600}}, std::nullopt};
    answers = {usage,
               usage,
               std::unexpected(ClaudePlanUsageClient::Failure::expired),
               later,
               std::unexpected(ClaudePlanUsageClient::Failure::noCredentials),
               usage};
    makeModel();
    SignalCount planChanged(*model, &AppModel::claudePlanChanged);
    model->start();
    // Two pending pauses means both the polling loop and the plan-usage loop are asleep after the
    // first fetch.
    ASSERT_TRUE(runUntil([&] { return fetches() == 1 && clock->pendingPauses() == 2; }));
    EXPECT_EQ(model->claudePlan(), usage);
    EXPECT_EQ(planChanged.take(), 1);
    // The fetch is pointed at the .claude folder inside the test folder.
    EXPECT_EQ(directories[0], folder.path() + "/.claude");

    // The same utilisation again tells nobody; an expired token keeps the last value.
    for (int fetch = 2; fetch <= 3; ++fetch) {
        // Stopping half a second short of the interval shows that no fetch happens before the full
        // planUsageInterval.
        advance(AppModel::planUsageInterval - 0.5);
        EXPECT_EQ(fetches(), fetch - 1);
        advance(0.5);
        ASSERT_TRUE(runUntil([&] { return fetches() == fetch && clock->pendingPauses() == 2; }));
        EXPECT_EQ(model->claudePlan(), usage);
        EXPECT_EQ(planChanged.take(), 0);
    }
    advance(AppModel::planUsageInterval);
    ASSERT_TRUE(runUntil([&] { return fetches() == 4 && clock->pendingPauses() == 2; }));
    // Only a changed value (43 against 42) is published and signalled.
    EXPECT_EQ(model->claudePlan(), later);
    EXPECT_EQ(planChanged.take(), 1);

    // No credentials: the value goes and no fetch follows, however long the run.
    advance(AppModel::planUsageInterval);
    // While the fetch is on its worker the loop has no pause either: wait for its answer to arrive.
    ASSERT_TRUE(runUntil([&] { return fetches() == 5 && !model->claudePlan(); }));
    // After noCredentials the plan-usage loop ends, so only the polling pause is left.
    EXPECT_EQ(clock->pendingPauses(), 1);
    EXPECT_EQ(planChanged.take(), 1);
    for (int i = 0; i < 3; ++i) advance(AppModel::planUsageInterval);
    // The last queued answer is never requested: the fetch count stays at 5.
    EXPECT_EQ(fetches(), 5);
}

} // namespace
} // namespace ruvo::testing
