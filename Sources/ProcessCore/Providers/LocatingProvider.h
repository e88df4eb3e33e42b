#pragma once

#include "ProcessCore/Classification/ProjectLocator.h"
#include "ProcessCore/Control/LocalProcessControl.h"
#include "ProcessCore/Model/ProcessProvider.h"

#include <mutex>
#include <optional>
#include <vector>

namespace ruvo {

// A provider whose items come from one classifier that looks projects up: the body that
// NodeProvider and ListeningServerProvider share.
class LocatingProvider : public ProcessProvider {
public:
    const LocalProcessControl& control() const { return control_; }
    using Classifier = std::vector<DetectedItem> (*)(const DetectionContext& context, ProjectLocator& locator);

    ProcessCategory category() const override;
    std::vector<DetectedItem> detect(const DetectionContext& context) override;
    // Through the control without taking the provider's lock, so a stop never holds up a detection.
    void start(const DetectedItem& item) override;
    void stop(const DetectedItem& item, bool force) override;

protected:
    LocatingProvider(LocalProcessControl control, ProcessCategory category, Classifier classify);

private:
    const LocalProcessControl control_;
    const ProcessCategory category_;
    const Classifier classify_;
    std::mutex mutex_;
    // Made by the first detection, so that its cache lives as long as the provider.
    std::optional<ProjectLocator> locator_;
};

} // namespace ruvo
