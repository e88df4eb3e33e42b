#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <stop_token>

namespace ruvo {

// A stream of capacity one: a send replaces an element not yet taken, so a burst of sends
// reaches a slow reader as one element. Once finished, `next()` drains the held element and
// then returns absent.
template <typename T>
class LatestSignal {
public:
    void send(T value) {
        {
            std::lock_guard lock(mutex_);
            if (finished_) return;
            pending_ = std::move(value);
        }
        ready_.notify_all();
    }

    void finish() {
        {
            std::lock_guard lock(mutex_);
            finished_ = true;
        }
        ready_.notify_all();
    }

    bool isFinished() const {
        std::lock_guard lock(mutex_);
        return finished_;
    }

    // Blocks until an element arrives, the signal is finished, or `stop` is requested.
    std::optional<T> next(std::stop_token stop = {}) {
        std::unique_lock lock(mutex_);
        // The stop-aware wait registers its wake-up without taking our mutex, so a token that is
        // already stopped, or stopped while a send arrives, cannot deadlock.
        ready_.wait(lock, stop, [&] { return pending_.has_value() || finished_; });
        if (!pending_) return std::nullopt;
        std::optional<T> out = std::move(pending_);
        pending_.reset();
        return out;
    }

    // The held element, without waiting.
    std::optional<T> take() {
        std::lock_guard lock(mutex_);
        std::optional<T> out = std::move(pending_);
        pending_.reset();
        return out;
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable_any ready_;
    std::optional<T> pending_;
    bool finished_ = false;
};

} // namespace ruvo
