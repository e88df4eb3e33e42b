#pragma once

#include "AppModel/ModelRegistry.h"

#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace ruvo::testing {

// A registry whose snapshots the test writes. Refreshes and usage samples can be held at their start
// until the test lets them go, so that the test decides what overlaps.
class ScriptedRegistry final : public ModelRegistry {
public:
    RegistrySnapshot refresh() override {
        std::unique_lock lock(mutex_);
        ++refreshesStarted_;
        changed_.notify_all();
        changed_.wait(lock, [&] { return allowance_ != 0; });
        if (allowance_ > 0) --allowance_;
        ++refreshesFinished_;
        return snapshot_;
    }
    ResourceUsage usage(const DetectedItem& item) override {
        std::unique_lock lock(mutex_);
        ++usageAsked_;
        changed_.notify_all();
        changed_.wait(lock, [&] { return !heldUsage_.contains(item.id); });
        ++usageAnswered_;
        auto found = usage_.find(item.id);
        return found != usage_.end() ? found->second : ResourceUsage{};
    }
    // Starts and stops are recorded as they arrive ("id", or "id!" for a forced stop); held ones wait
    // there until let go. Scripted failures throw; with effects on, a start puts a running copy of the
    // item into the snapshot and a stop takes it out.
    void start(const DetectedItem& item) override {
        std::unique_lock lock(mutex_);
        started_.push_back(item.id);
        answeredAtStarts_.push_back(controlAnswered_);
        changed_.notify_all();
        changed_.wait(lock, [&] { return !holdControl_; });
        ++controlAnswered_;
        if (failingStarts_.contains(item.id)) throw ProviderError::launchFailed("scripted");
        if (effects_) {
            DetectedItem runs = item;
            runs.isRunning = true;
            std::erase_if(snapshot_.items, [&](const DetectedItem& other) { return other.id == item.id; });
            snapshot_.items.push_back(std::move(runs));
        }
    }
    void stop(const DetectedItem& item, bool force) override {
        std::unique_lock lock(mutex_);
        stopped_.push_back(item.id + (force ? "!" : ""));
        changed_.notify_all();
        changed_.wait(lock, [&] { return !holdControl_ && !heldStops_.contains(item.id); });
        ++controlAnswered_;
        if (failingStops_.contains(item.id)) throw ProviderError::notRunning();
        if (effects_) std::erase_if(snapshot_.items, [&](const DetectedItem& other) { return other.id == item.id; });
    }
    std::shared_ptr<ProcessRegistry::Changes> changes() override { return changes_; }

    void setSnapshot(RegistrySnapshot snapshot) {
        std::lock_guard lock(mutex_);
        snapshot_ = std::move(snapshot);
    }
    void setItems(std::vector<DetectedItem> items) {
        std::lock_guard lock(mutex_);
        snapshot_.items = std::move(items);
    }
    void setUsage(const std::string& id, ResourceUsage usage) {
        std::lock_guard lock(mutex_);
        usage_[id] = usage;
    }
    // Held refreshes wait at their start; letting some pass frees that many, in order.
    void holdRefreshes(bool hold) {
        {
            std::lock_guard lock(mutex_);
            allowance_ = hold ? 0 : -1;
        }
        changed_.notify_all();
    }
    void letRefreshesPass(int count) {
        {
            std::lock_guard lock(mutex_);
            if (allowance_ >= 0) allowance_ += count;
        }
        changed_.notify_all();
    }
    // Samples of a held item wait at their start until it is let go.
    void holdUsage(const std::string& id, bool hold) { setHeld(heldUsage_, id, hold); }
    void signalChange() { changes_->send({}); }

    void holdControl(bool hold) {
        {
            std::lock_guard lock(mutex_);
            holdControl_ = hold;
        }
        changed_.notify_all();
    }
    // Stops of a held item wait there until it is let go; the others go on.
    void holdStop(const std::string& id, bool hold) { setHeld(heldStops_, id, hold); }
    void failStarts(std::set<std::string> ids) {
        std::lock_guard lock(mutex_);
        failingStarts_ = std::move(ids);
    }
    void failStops(std::set<std::string> ids) {
        std::lock_guard lock(mutex_);
        failingStops_ = std::move(ids);
    }
    void setControlEffects(bool on) {
        std::lock_guard lock(mutex_);
        effects_ = on;
    }
    std::vector<std::string> started() {
        std::lock_guard lock(mutex_);
        return started_;
    }
    std::vector<std::string> stopped() {
        std::lock_guard lock(mutex_);
        return stopped_;
    }
    // For each start, how many starts and stops had been answered when it arrived.
    std::vector<int> answeredAtStarts() {
        std::lock_guard lock(mutex_);
        return answeredAtStarts_;
    }
    int controlAnswered() {
        std::lock_guard lock(mutex_);
        return controlAnswered_;
    }

    int refreshesStarted() {
        std::lock_guard lock(mutex_);
        return refreshesStarted_;
    }
    int refreshesFinished() {
        std::lock_guard lock(mutex_);
        return refreshesFinished_;
    }
    int usageAnswered() {
        std::lock_guard lock(mutex_);
        return usageAnswered_;
    }
    int usageAsked() {
        std::lock_guard lock(mutex_);
        return usageAsked_;
    }

private:
    void setHeld(std::set<std::string>& held, const std::string& id, bool hold) {
        {
            std::lock_guard lock(mutex_);
            if (hold)
                held.insert(id);
            else
                held.erase(id);
        }
        changed_.notify_all();
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    RegistrySnapshot snapshot_;
    std::map<std::string, ResourceUsage> usage_;
    int allowance_ = -1; // refreshes that may still pass; negative: all
    std::set<std::string> heldUsage_;
    int usageAnswered_ = 0;
    int refreshesStarted_ = 0;
    int refreshesFinished_ = 0;
    int usageAsked_ = 0;
    std::vector<std::string> started_;
    std::vector<std::string> stopped_;
    bool holdControl_ = false;
    std::set<std::string> heldStops_;
    bool effects_ = false;
    int controlAnswered_ = 0;
    std::vector<int> answeredAtStarts_;
    std::set<std::string> failingStarts_;
    std::set<std::string> failingStops_;
    std::shared_ptr<ProcessRegistry::Changes> changes_ = std::make_shared<ProcessRegistry::Changes>();
};

} // namespace ruvo::testing
