#pragma once

#include <chrono>
#include <thread>
#include <utility>

namespace ruvo::testing {

// Polls `condition` every `interval` until it holds or `deadline` has passed; true when it held.
template <typename Condition>
bool eventually(Condition&& condition, std::chrono::steady_clock::time_point deadline,
                std::chrono::milliseconds interval = std::chrono::milliseconds(10)) {
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(interval);
    }
    return true;
}

// The same for `limit` from now.
template <typename Condition>
bool eventually(Condition&& condition, std::chrono::duration<double> limit = std::chrono::seconds(10),
                std::chrono::milliseconds interval = std::chrono::milliseconds(10)) {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(limit);
    return eventually(std::forward<Condition>(condition), deadline, interval);
}

} // namespace ruvo::testing
