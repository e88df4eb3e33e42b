/*
 * A test double for ProcessProvider: detection is left to a function the test sets, and every
 * detect, start and stop is recorded. It keeps the unclaimed pid set each detect saw, the started
 * ids, and the stopped ids with "!" appended for a forced stop. One mutex guards the function and
 * the records, so tests can read them while registry calls run on other threads. A condition
 * variable lets a stop be held inside the provider (holdStops, waitForStop, releaseStops), so a
 * test can watch the registry while a stop is in progress. itemOf builds a minimal item for these
 * tests.
 */
#pragma once

#include "ProcessCore/Model/DetectionContext.h"
#include "ProcessCore/Model/ProcessProvider.h"

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

namespace ruvo::testing {

// A provider whose findings the test decides; it records what reached it.
class FakeProvider : public ProcessProvider {
public:
    using Detect = std::function<std::vector<DetectedItem>(const DetectionContext&)>;

    // Without a detect function every detect returns no items.
    FakeProvider(std::string name, ProcessCategory category, Detect detect = {})
        : name_(std::move(name)), category_(std::move(category)), detect_(std::move(detect)) {}

    ProcessCategory category() const override { return category_; }
    std::string typeName() const override { return name_; }
    // detect_ runs with the mutex held, so a detect function must not call setDetect or the
    // accessors below or it deadlocks.
    std::vector<DetectedItem> detect(const DetectionContext& context) override {
        std::lock_guard lock(mutex_);
        // Recorded before detect_ runs, so a detect that throws is still counted.
        seenUnclaimed.push_back(context.unclaimed());
        return detect_ ? detect_(context) : std::vector<DetectedItem>{};
    }
    void start(const DetectedItem& item) override {
        std::lock_guard lock(mutex_);
        started.push_back(item.id);
    }
    // The record is made under a short lock that is released before waiting, so stops() reads it
    // while this stop is held.
    void stop(const DetectedItem& item, bool force) override {
        {
            std::lock_guard lock(mutex_);
            stopped.push_back(item.id + (force ? "!" : ""));
        }
        if (holdStops) {
            std::unique_lock lock(mutex_);
            stopEntered = true;
            changed_.notify_all();
            // stopsReleased is never reset: once released, every later stop passes straight
            // through. stopEntered likewise stays true after the first held stop.
            changed_.wait(lock, [&] { return stopsReleased; });
        }
    }
    // Without a stream of its own the provider gives the base class's events.
    std::shared_ptr<ProviderEvents> events() const override { return stream ? stream : ProcessProvider::events(); }

    void setDetect(Detect detect) {
        std::lock_guard lock(mutex_);
        detect_ = std::move(detect);
    }
    void waitForStop() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return stopEntered; });
    }
    void releaseStops() {
        std::lock_guard lock(mutex_);
        stopsReleased = true;
        changed_.notify_all();
    }
    std::vector<std::string> stops() {
        std::lock_guard lock(mutex_);
        return stopped;
    }
    std::vector<std::string> starts() {
        std::lock_guard lock(mutex_);
        return started;
    }
    // Returns a copy, one unclaimed set per detect call, in call order.
    std::vector<std::unordered_set<int32_t>> contexts() {
        std::lock_guard lock(mutex_);
        return seenUnclaimed;
    }

    std::shared_ptr<ProviderEvents> stream; // set before the registry is made
    bool holdStops = false;                 // a stop waits until `releaseStops()`

private:
    std::string name_;
    ProcessCategory category_;
    Detect detect_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> started;
    std::vector<std::string> stopped;
    std::vector<std::unordered_set<int32_t>> seenUnclaimed;
    bool stopEntered = false;
    bool stopsReleased = false;
};

// An item of the category with the given command words; members by pid.
inline DetectedItem itemOf(const ProcessCategory& category, std::vector<std::string> words,
                           std::vector<ProcessReference> members = {},
                           std::optional<std::string> providerID = std::nullopt) {
    // The item has no working directory; its root is the first member, or none when members are
    // empty.
    return DetectedItem(ProcessSignature{category, std::move(words), std::nullopt}, "item", std::nullopt, {}, {},
                        std::nullopt, members.empty() ? std::nullopt : std::optional(members.front()), members,
                        std::nullopt, std::nullopt, std::nullopt, std::move(providerID));
}

} // namespace ruvo::testing
