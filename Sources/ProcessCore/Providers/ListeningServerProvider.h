#pragma once

#include "ProcessCore/Classification/ProjectLocator.h"
#include "ProcessCore/Control/LocalProcessControl.h"
#include "ProcessCore/Model/ProcessProvider.h"

#include <mutex>
#include <optional>

namespace ruvo {

// The user's other processes that listen on TCP ports; asked last, it takes what no one else did.
class ListeningServerProvider : public ProcessProvider {
public:
    explicit ListeningServerProvider(LocalProcessControl control);

    ProcessCategory category() const override;
    std::string typeName() const override { return "ListeningServerProvider"; }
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
