#pragma once

#include "AppUI/ModelRegistry.h"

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
    void start(const DetectedItem& item) override {
        std::lock_guard lock(mutex_);
        started_.push_back(item.id);
    }
    void stop(const DetectedItem& item, bool force) override {
        std::lock_guard lock(mutex_);
        stopped_.push_back(item.id + (force ? "!" : ""));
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
    void holdUsage(const std::string& id, bool hold) {
        {
            std::lock_guard lock(mutex_);
            if (hold) heldUsage_.insert(id);
            else heldUsage_.erase(id);
        }
        changed_.notify_all();
    }
    void signalChange() { changes_->send({}); }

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
    std::shared_ptr<ProcessRegistry::Changes> changes_ = std::make_shared<ProcessRegistry::Changes>();
};

} // namespace ruvo::testing
