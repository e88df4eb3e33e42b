/*
 * Supplies the error text for each ProviderError kind and the default event stream, which is
 * finished before it is returned.
 */
#include "ProcessCore/Model/ProcessProvider.h"

namespace ruvo {

const char* ProviderError::what() const noexcept {
    switch (kind_) {
    // A launch failure without a message falls back to the generic text.
    case Kind::launchFailed: return message_.empty() ? "launch failed" : message_.c_str();
    case Kind::notRunning: return "not running";
    case Kind::missingLaunchSpec: return "missing launch spec";
    case Kind::unsupported: return "unsupported";
    }
    // Reached only with a Kind value outside the enumerators.
    return "provider error";
}

std::shared_ptr<ProviderEvents> ProcessProvider::events() const {
    auto stream = std::make_shared<ProviderEvents>();
    stream->finish();
    return stream;
}

} // namespace ruvo
