#include "ProcessCore/Providers/ListeningServerProvider.h"

#include "ProcessCore/Classification/LocalFileReader.h"
#include "ProcessCore/Model/DetectionContext.h"
#include "ProcessCore/Providers/ServerClassifier.h"

#include <memory>

namespace ruvo {

ListeningServerProvider::ListeningServerProvider(LocalProcessControl control) : control(std::move(control)) {}

ProcessCategory ListeningServerProvider::category() const { return ProcessCategory::server; }

std::vector<DetectedItem> ListeningServerProvider::detect(const DetectionContext& context) {
    std::lock_guard lock(mutex_);
    if (!locator_) locator_.emplace(context.homeDirectory(), std::make_shared<LocalFileReader>(), 30.0);
    return ServerClassifier::classify(context, *locator_);
}

void ListeningServerProvider::start(const DetectedItem& item) { control.start(item); }

void ListeningServerProvider::stop(const DetectedItem& item, bool force) { control.stop(item, force); }

} // namespace ruvo
