#pragma once

#include <chrono>
#include <cstdint>
#include <ratio>
#include <stop_token>

namespace ruvo {

// A monotonic clock that keeps counting while the computer sleeps (CLOCK_BOOTTIME), so a wait
// begun before a sleep ends on time after it.
struct ContinuousClock {
    using rep = int64_t;
    using period = std::nano;
    using duration = std::chrono::nanoseconds;
    using time_point = std::chrono::time_point<ContinuousClock>;
    static constexpr bool is_steady = true;

    static time_point now() noexcept;
    // Seconds since an arbitrary start, for arithmetic in plain numbers.
    static double seconds() noexcept;

    // Waits `pause` of this clock; false when `stop` cut it short.
    static bool sleep(std::chrono::duration<double> pause, std::stop_token stop = {});
};

} // namespace ruvo
