#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <stop_token>
#include <thread>

namespace ruvo::testing {

// Runs `action` on a thread of its own once `limit` has passed, unless it is dropped first: a
// bound for waits that would otherwise hang a test. Dropping it ends its wait at once.
class Deadline {
public:
    Deadline(std::chrono::milliseconds limit, std::function<void()> action)
        : thread_([limit, action = std::move(action)](std::stop_token dropped) {
              std::mutex mutex;
              std::condition_variable_any wake;
              std::unique_lock lock(mutex);
              wake.wait_for(lock, dropped, limit, [] { return false; });
              if (!dropped.stop_requested()) action();
          }) {}
    // A deadline that requests a stop of `token()`.
    explicit Deadline(std::chrono::milliseconds limit) : Deadline(limit, [this] { source_.request_stop(); }) {}

    std::stop_token token() const { return source_.get_token(); }

private:
    std::stop_source source_;
    std::jthread thread_;
};

} // namespace ruvo::testing
