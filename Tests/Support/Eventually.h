#pragma once

#include <chrono>
#include <thread>

namespace ruvo::testing {

// Polls `condition` every `interval` until it holds or `limit` has passed; true when it held.
template <typename Condition>
bool eventually(Condition&& condition, std::chrono::duration<double> limit = std::chrono::seconds(10),
                std::chrono::milliseconds interval = std::chrono::milliseconds(10)) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(interval);
    }
    return true;
}

} // namespace ruvo::testing
