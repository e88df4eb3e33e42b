#pragma once

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <stop_token>

namespace ruvo {

// An unbounded stream that keeps every element in order and can end with an error.
// `next()` returns the elements, then absent at the end; after a failure it rethrows the error
// once the buffered elements are drained.
template <typename T>
class Channel {
public:
    void send(T value) {
        {
            std::lock_guard lock(mutex_);
            if (finished_) return;
            buffer_.push_back(std::move(value));
        }
        ready_.notify_all();
    }

    void finish(std::exception_ptr error = nullptr) {
        {
            std::lock_guard lock(mutex_);
            if (finished_) return;
            finished_ = true;
            error_ = std::move(error);
        }
        ready_.notify_all();
    }

    bool isFinished() const {
        std::lock_guard lock(mutex_);
        return finished_;
    }

    // Blocks until an element, the end, or `stop`; a stop returns absent without ending the channel.
    std::optional<T> next(std::stop_token stop = {}) {
        std::unique_lock lock(mutex_);
        // The stop-aware wait registers its wake-up without taking our mutex, so a token that is
        // already stopped, or stopped while a send arrives, cannot deadlock.
        ready_.wait(lock, stop, [&] { return !buffer_.empty() || finished_; });
        if (!buffer_.empty()) {
            T value = std::move(buffer_.front());
            buffer_.pop_front();
            return value;
        }
        if (finished_ && error_) {
            auto error = error_;
            error_ = nullptr;
            std::rethrow_exception(error);
        }
        return std::nullopt;
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable_any ready_;
    std::deque<T> buffer_;
    bool finished_ = false;
    std::exception_ptr error_;
};

} // namespace ruvo
