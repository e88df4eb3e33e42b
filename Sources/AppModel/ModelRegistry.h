#pragma once

#include "ProcessCore/Registry/ProcessRegistry.h"

#include <memory>

namespace ruvo {

// What the application model asks of the registry. Every call blocks and is made off the main thread;
// the live form forwards to `ProcessRegistry`, tests put a scripted one in its place.
class ModelRegistry {
public:
    virtual ~ModelRegistry() = default;

    // Never throws.
    virtual RegistrySnapshot refresh() = 0;
    virtual ResourceUsage usage(const DetectedItem& item) = 0;
    // Throw what the owning provider throws, or ProviderError::unsupported.
    virtual void start(const DetectedItem& item) = 0;
    virtual void stop(const DetectedItem& item, bool force) = 0;
    // Never finishes while the registry lives; the model is its one reader.
    virtual std::shared_ptr<ProcessRegistry::Changes> changes() = 0;
};

// The model's view of the real registry; a test or benchmark may narrow what a refresh shows.
class LiveRegistry : public ModelRegistry {
public:
    explicit LiveRegistry(std::shared_ptr<ProcessRegistry> registry) : registry_(std::move(registry)) {}

    RegistrySnapshot refresh() override { return registry_->refresh(); }
    ResourceUsage usage(const DetectedItem& item) override { return registry_->usage(item); }
    void start(const DetectedItem& item) override { registry_->start(item); }
    void stop(const DetectedItem& item, bool force) override { registry_->stop(item, force); }
    std::shared_ptr<ProcessRegistry::Changes> changes() override { return registry_->changes(); }

private:
    std::shared_ptr<ProcessRegistry> registry_;
};

} // namespace ruvo
