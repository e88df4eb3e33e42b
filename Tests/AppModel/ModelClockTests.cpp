/*
 * Tests the model's timing helpers. Pauses on virtual time end at their own deadlines as time is
 * advanced, and boot-clock pauses follow CLOCK_BOOTTIME and end early when cancelled. A completion
 * releases its waiters in order, and the background writer runs queued work in order off the
 * caller's thread.
 */
#include "AppModel/BackgroundWriter.h"
#include "AppModel/Completion.h"
#include "AppModel/ModelTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <ctime>

namespace ruvo::testing {
namespace {

QCoro::Task<> pauseAndRecord(ModelClock& clock, double seconds, std::shared_ptr<Cancellation> cancellation,
                             std::vector<std::string>& log, std::string name) {
    auto pause = clock.pause(seconds, std::move(cancellation));
    co_await pause;
    // Records the end time in tenths of a second, so a pause ending at uptime 1001.5 logs
    // "early@10015".
    log.push_back(name + "@" + std::to_string(static_cast<int>(clock.uptime() * 10)));
}

TEST(ModelClock, VirtualPausesEndInOrderEachAtItsOwnTime) {
    VirtualClock clock;
    std::vector<std::string> log;
    // Each task runs up to its co_await, so all three pauses are pending before any time passes.
    auto late = pauseAndRecord(clock, 2.5, nullptr, log, "late");
    auto early = pauseAndRecord(clock, 1.5, nullptr, log, "early");
    auto cancelled = std::make_shared<Cancellation>();
    auto never = pauseAndRecord(clock, 100, cancelled, log, "cut");
    EXPECT_EQ(clock.pendingPauses(), 3u);

    clock.advance(1.0);
    EXPECT_TRUE(log.empty());
    // Moving from 1001 to 1003 passes both deadlines. Each pause is logged at its own time, 1001.5
    // and 1002.5, not at 1003, and the shorter one ends first though it began second.
    clock.advance(2.0);
    EXPECT_EQ(log, (std::vector<std::string>{"early@10015", "late@10025"}));
    EXPECT_EQ(clock.uptime(), 1003.0);

    // Cancelling ends the pause at once, and a cancelled token ends later pauses before they begin.
    cancelled->cancel();
    // The cancelled pause logs the time of cancellation, 1003.0.
    EXPECT_EQ(log.back(), "cut@10030");
    auto afterwards = pauseAndRecord(clock, 5, cancelled, log, "after");
    // A token already cancelled lets the task finish without pausing, so nothing is left pending.
    EXPECT_TRUE(afterwards.isReady());
    EXPECT_EQ(clock.pendingPauses(), 0u);
}

TEST(ModelClock, BootClockPausesOnTheBootTimeClockAndEndsEarlyWhenCancelled) {
    coreApplication();
    BootClock clock;
    timespec boot{};
    ::clock_gettime(CLOCK_BOOTTIME, &boot);
    // Both readings are taken moments apart, so half a second is ample slack.
    EXPECT_NEAR(clock.uptime(), boot.tv_sec + boot.tv_nsec / 1e9, 0.5);
    EXPECT_NEAR(clock.now().secondsSince1970, Date::now().secondsSince1970, 0.5);

    std::vector<std::string> log;
    double started = clock.uptime();
    auto shortPause = pauseAndRecord(clock, 0.02, nullptr, log, "short");
    auto cancellation = std::make_shared<Cancellation>();
    auto longPause = pauseAndRecord(clock, 3600, cancellation, log, "long");
    ASSERT_TRUE(runUntil([&] { return shortPause.isReady(); }));
    EXPECT_GE(clock.uptime() - started, 0.02);
    // The hour-long pause is still open after the short one ends; only cancellation ends it.
    EXPECT_FALSE(longPause.isReady());
    cancellation->cancel();
    EXPECT_TRUE(longPause.isReady());
    EXPECT_EQ(clock.pendingPauses(), 0u);
}

QCoro::Task<> awaitCompletion(Completion& completion, std::vector<int>& order, int name) {
    co_await completion;
    order.push_back(name);
}

TEST(Completion, ResumesWaitersInOrderAndLetsLaterOnesThrough) {
    Completion completion;
    std::vector<int> order;
    auto first = awaitCompletion(completion, order, 1);
    auto second = awaitCompletion(completion, order, 2);
    EXPECT_TRUE(order.empty());
    completion.complete();
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    // After complete(), a new waiter resumes at once.
    auto late = awaitCompletion(completion, order, 3);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST(BackgroundWriter, RunsWritesInOrderOffTheCallerAndFinishesThemAtTheEnd) {
    std::vector<int> done;
    std::mutex mutex;
    std::atomic<bool> release = false;
    auto caller = std::this_thread::get_id();
    std::atomic<bool> offCaller = true;
    {
        BackgroundWriter writer;
        // This first write spins until release, so none of the next five can run before the
        // emptiness check below.
        writer.post([&] {
            while (!release) std::this_thread::yield();
        });
        for (int i = 0; i < 5; ++i) {
            writer.post([&, i] {
                if (std::this_thread::get_id() == caller) offCaller = false;
                std::lock_guard lock(mutex);
                done.push_back(i);
            });
        }
        {
            std::lock_guard lock(mutex);
            EXPECT_TRUE(done.empty());
        }
        release = true;
        // A write that throws must not stop the queue: the write after it still adds 5.
        writer.post([] { throw std::runtime_error("a failing write"); });
        writer.post([&] {
            std::lock_guard lock(mutex);
            done.push_back(5);
        });
        // Destroyed with writes still queued: they all run first.
    }
    EXPECT_EQ(done, (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_TRUE(offCaller);
}

} // namespace
} // namespace ruvo::testing
