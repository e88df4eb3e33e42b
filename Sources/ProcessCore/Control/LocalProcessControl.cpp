/*
 * Checks an item's state, then starts it through the launcher under its id or stops it through the
 * terminator.
 */
#include "ProcessCore/Control/LocalProcessControl.h"

#include "ProcessCore/Model/ProcessProvider.h"

namespace ruvo {

void LocalProcessControl::start(const DetectedItem& item) const {
    if (!item.launch) throw ProviderError::missingLaunchSpec();
    launcher_.launch(*item.launch, item.id);
}

void LocalProcessControl::stop(const DetectedItem& item, bool force, std::stop_token cancel) const {
    if (!item.isRunning) throw ProviderError::notRunning();
    // Forcing builds a terminator with zero grace, so SIGKILL goes out at once.
    if (force)
        ProcessTerminator(0.0).terminate(item, cancel);
    else
        terminator_.terminate(item, cancel);
}

} // namespace ruvo
