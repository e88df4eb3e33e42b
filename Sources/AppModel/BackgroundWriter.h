#pragma once

#include "Persistence/Store.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace ruvo {

// Runs file writes one after another on a thread of its own, so that the main thread never waits for
// the disk. Every write handed to it is run, also those still queued when it is destroyed.
class BackgroundWriter {
public:
    BackgroundWriter();
    ~BackgroundWriter();
    BackgroundWriter(const BackgroundWriter&) = delete;
    BackgroundWriter& operator=(const BackgroundWriter&) = delete;

    void post(std::function<void()> write);
    // Returns once every write posted before the call has run.
    void waitUntilIdle();

    // An executor for `Store` that keeps this writer alive as long as the store holds it.
    static Store::WriteExecutor executor(std::shared_ptr<BackgroundWriter> writer);

private:
    void run(std::stop_token stop);

    std::mutex mutex_;
    std::condition_variable_any changed_;
    std::deque<std::function<void()>> queue_;
    bool busy_ = false;
    std::jthread thread_; // last, so that it starts after the queue exists and stops before it goes
};

} // namespace ruvo
