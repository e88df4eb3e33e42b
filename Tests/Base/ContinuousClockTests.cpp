/*
 * Checks that ContinuousClock reads the boot clock, which keeps counting through suspend. It also
 * checks that its sleep returns true after the full pause but returns false early once its stop
 * token fires.
 */
#include "Base/ContinuousClock.h"

#include <gtest/gtest.h>

#include <ctime>
#include <thread>

namespace ruvo {
namespace {

using namespace std::chrono_literals;

TEST(ContinuousClock, CountsWithTheBootClock) {
    timespec boot{};
    ::clock_gettime(CLOCK_BOOTTIME, &boot);
    // This is read before seconds(), so a clock that matches the boot clock must be at least this
    // value and, on any ordinary run, within a second of it.
    double before = static_cast<double>(boot.tv_sec) + static_cast<double>(boot.tv_nsec) / 1e9;
    double seconds = ContinuousClock::seconds();
    EXPECT_GE(seconds, before);
    EXPECT_LT(seconds - before, 1.0);
    auto first = ContinuousClock::now();
    auto second = ContinuousClock::now();
    EXPECT_LE(first, second);
}

TEST(ContinuousClock, SleepWaitsItsPauseUnlessStopped) {
    auto start = ContinuousClock::now();
    EXPECT_TRUE(ContinuousClock::sleep(20ms));
    EXPECT_GE(ContinuousClock::now() - start, 20ms);

    std::stop_source stop;
    // The stop may land before or during the sleep; either way, sleep must return false long
    // before its sixty seconds are up.
    std::jthread stopper([&] { stop.request_stop(); });
    start = ContinuousClock::now();
    EXPECT_FALSE(ContinuousClock::sleep(60s, stop.get_token()));
    EXPECT_LT(ContinuousClock::now() - start, 30s);
}

} // namespace
} // namespace ruvo
