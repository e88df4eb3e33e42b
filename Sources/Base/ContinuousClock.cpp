#include "Base/ContinuousClock.h"

#include <algorithm>
#include <condition_variable>
#include <ctime>
#include <mutex>

namespace ruvo {

ContinuousClock::time_point ContinuousClock::now() noexcept {
    timespec now{};
    ::clock_gettime(CLOCK_BOOTTIME, &now);
    return time_point(duration(static_cast<rep>(now.tv_sec) * 1'000'000'000 + now.tv_nsec));
}

double ContinuousClock::seconds() noexcept { return std::chrono::duration<double>(now().time_since_epoch()).count(); }

bool ContinuousClock::sleep(std::chrono::duration<double> pause, std::stop_token stop) {
    // Condition-variable waits run on a clock that stops during a system sleep: wait in short
    // slices and read this clock after each.
    constexpr std::chrono::duration<double> slice = std::chrono::seconds(1);
    const time_point deadline = now() + std::chrono::duration_cast<duration>(pause);
    std::mutex mutex;
    std::condition_variable_any wake;
    std::unique_lock lock(mutex);
    for (;;) {
        if (stop.stop_requested()) return false;
        const auto left = std::chrono::duration<double>(deadline - now());
        if (left <= std::chrono::duration<double>::zero()) return true;
        wake.wait_for(lock, stop, std::min(left, slice), [] { return false; });
    }
}

} // namespace ruvo
