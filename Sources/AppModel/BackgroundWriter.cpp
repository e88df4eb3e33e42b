#include "AppModel/BackgroundWriter.h"

#include "AppModel/FailureOf.h"
#include "AppModel/ModelLog.h"

namespace ruvo {

BackgroundWriter::BackgroundWriter(std::chrono::milliseconds retryInterval)
    : retryInterval_(retryInterval), thread_([this](std::stop_token stop) { run(stop); }) {}

// The thread, destroyed first, is asked to stop and joined once the queue is empty and a failed write
// has had its last attempt.
BackgroundWriter::~BackgroundWriter() = default;

void BackgroundWriter::post(std::function<void()> write) {
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(write));
    }
    changed_.notify_all();
}

void BackgroundWriter::waitUntilIdle() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return queue_.empty() && !busy_; });
}

Store::WriteExecutor BackgroundWriter::executor(std::shared_ptr<BackgroundWriter> writer) {
    return [writer](std::function<void()> write) { writer->post(std::move(write)); };
}

void BackgroundWriter::run(std::stop_token stop) {
    std::unique_lock lock(mutex_);
    for (;;) {
        auto queued = [&] { return !queue_.empty(); };
        if (retry_)
            changed_.wait_until(lock, stop, retryAt_, queued);
        else
            changed_.wait(lock, stop, queued);
        // A stop waits for the queue to empty: no write that was handed over is lost.
        const bool stopping = stop.stop_requested();
        std::function<void()> write;
        if (!queue_.empty()) {
            write = std::move(queue_.front());
            queue_.pop_front();
        } else if (retry_ && (stopping || std::chrono::steady_clock::now() >= retryAt_)) {
            write = std::move(retry_);
        } else if (stopping) {
            return;
        } else {
            continue;
        }
        // Whatever runs now is newer than the failed write, or is that write.
        retry_ = nullptr;
        busy_ = true;
        lock.unlock();
        auto failure = failureOf(write);
        lock.lock();
        busy_ = false;
        if (failure) {
            // Said once, not at every attempt.
            if (!failing_) qCWarning(modelLog) << "background write failed:" << QString::fromStdString(*failure);
            failing_ = true;
            // At a stop that was the last attempt.
            if (!stopping) {
                retry_ = std::move(write);
                retryAt_ = std::chrono::steady_clock::now() + retryInterval_;
            }
        } else if (failing_) {
            failing_ = false;
            qCInfo(modelLog, "background write succeeded again");
        }
        changed_.notify_all();
    }
}

} // namespace ruvo
