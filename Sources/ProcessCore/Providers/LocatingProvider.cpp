/*
 * Builds a provider around a single classifier function. Detection runs that classifier under a
 * mutex, against a ProjectLocator created lazily. Start and stop pass straight to the stored
 * process control.
 */
#include "ProcessCore/Providers/LocatingProvider.h"

#include "ProcessCore/Classification/LocalFileReader.h"
#include "ProcessCore/Model/DetectionContext.h"

#include <memory>

namespace ruvo {

LocatingProvider::LocatingProvider(LocalProcessControl control, ProcessCategory category, Classifier classify)
    : control_(std::move(control)), category_(std::move(category)), classify_(classify) {}

ProcessCategory LocatingProvider::category() const { return category_; }

std::vector<DetectedItem> LocatingProvider::detect(const DetectionContext& context) {
    std::lock_guard lock(mutex_);
    // The locator is built only once, on the first detection, from that context's home directory.
    // Later detections reuse it even if their context names another home.
    if (!locator_) locator_.emplace(context.homeDirectory(), std::make_shared<LocalFileReader>(), 30.0);
    return classify_(context, *locator_);
}

void LocatingProvider::start(const DetectedItem& item) { control_.start(item); }

void LocatingProvider::stop(const DetectedItem& item, bool force) { control_.stop(item, force); }

} // namespace ruvo
