#pragma once

#include "Persistence/Store.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace ruvo {

// Runs file writes one after another on a thread of its own, so that the main thread never waits for
// the disk. Every write handed to it is run, also those still queued when it is destroyed.
//
// Each write replaces all that earlier ones wrote (the store writes its whole document each time). So a
// write that fails is run again every `retryInterval` until it succeeds, the writer is destroyed (one
// last attempt) or a later write runs, which takes its place.
class BackgroundWriter {
public:
    explicit BackgroundWriter(std::chrono::milliseconds retryInterval = std::chrono::seconds(30));
    ~BackgroundWriter();
    BackgroundWriter(const BackgroundWriter&) = delete;
    BackgroundWriter& operator=(const BackgroundWriter&) = delete;

    void post(std::function<void()> write);
    // Returns once every write posted before the call has run at least once.
    void waitUntilIdle();

    // An executor for `Store` that keeps this writer alive as long as the store holds it.
    static Store::WriteExecutor executor(std::shared_ptr<BackgroundWriter> writer);

private:
    void run(std::stop_token stop);

    const std::chrono::milliseconds retryInterval_;
    std::mutex mutex_;
    std::condition_variable_any changed_;
    std::deque<std::function<void()>> queue_;
    bool busy_ = false;
    // The last write, when it failed and no later one has run since.
    std::function<void()> retry_;
    std::chrono::steady_clock::time_point retryAt_;
    // Whether the failure of the writes has been said and their recovery not yet.
    bool failing_ = false;
    std::jthread thread_; // last, so that it starts after the queue exists and stops before it goes
};

} // namespace ruvo
