#include "AppModel/BackgroundWriter.h"

#include "AppModel/ModelLog.h"

namespace ruvo {

BackgroundWriter::BackgroundWriter() : thread_([this](std::stop_token stop) { run(stop); }) {}

// The thread, destroyed first, is asked to stop and joined once the queue is empty.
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
        changed_.wait(lock, stop, [&] { return !queue_.empty(); });
        // A stop waits for the queue to empty: no write that was handed over is lost.
        if (queue_.empty()) return;
        auto write = std::move(queue_.front());
        queue_.pop_front();
        busy_ = true;
        lock.unlock();
        // A failed write is only logged: the next one writes the whole document again.
        try {
            write();
        } catch (const std::exception& error) {
            qCWarning(modelLog) << "background write failed:" << QString::fromUtf8(error.what());
        } catch (...) {
            qCWarning(modelLog, "background write failed");
        }
        lock.lock();
        busy_ = false;
        changed_.notify_all();
    }
}

} // namespace ruvo
