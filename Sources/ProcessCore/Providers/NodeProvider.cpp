#include "ProcessCore/Providers/NodeProvider.h"

#include "ProcessCore/Classification/LocalFileReader.h"
#include "ProcessCore/Model/DetectionContext.h"
#include "ProcessCore/Providers/NodeClassifier.h"

#include <memory>

namespace ruvo {

NodeProvider::NodeProvider(LocalProcessControl control) : control(std::move(control)) {}

ProcessCategory NodeProvider::category() const { return ProcessCategory::node; }

std::vector<DetectedItem> NodeProvider::detect(const DetectionContext& context) {
    std::lock_guard lock(mutex_);
    if (!locator_) locator_.emplace(context.homeDirectory(), std::make_shared<LocalFileReader>(), 30.0);
    return NodeClassifier::classify(context, *locator_);
}

void NodeProvider::start(const DetectedItem& item) { control.start(item); }

void NodeProvider::stop(const DetectedItem& item, bool force) { control.stop(item, force); }

} // namespace ruvo
