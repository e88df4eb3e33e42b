#pragma once

#include "ProcessCore/Classification/ProjectLocator.h"
#include "ProcessCore/Control/LocalProcessControl.h"
#include "ProcessCore/Model/ProcessProvider.h"

#include <mutex>
#include <optional>

namespace ruvo {

// The dev servers, watchers and package scripts run with node, bun or deno.
class NodeProvider : public ProcessProvider {
public:
    explicit NodeProvider(LocalProcessControl control);

    ProcessCategory category() const override;
    std::string typeName() const override { return "NodeProvider"; }
    std::vector<DetectedItem> detect(const DetectionContext& context) override;
    // Through the control without taking the provider's lock, so a stop never holds up a detection.
    void start(const DetectedItem& item) override;
    void stop(const DetectedItem& item, bool force) override;

    const LocalProcessControl control;

private:
    std::mutex mutex_;
    // Made by the first detection, so that its cache lives as long as the provider.
    std::optional<ProjectLocator> locator_;
};

} // namespace ruvo
