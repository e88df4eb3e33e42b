#pragma once

#include "ProcessCore/Control/LoginShellLauncher.h"
#include "ProcessCore/Control/ProcessTerminator.h"
#include "ProcessCore/Model/DetectedItem.h"

#include <stop_token>

namespace ruvo {

// Start through the login shell, stop through the terminator: what every process-based provider
// does with its items. Takes no lock, so a stop waiting out its grace period blocks no refresh.
class LocalProcessControl {
public:
    LocalProcessControl(ProcessTerminator terminator, LoginShellLauncher launcher)
        : terminator_(std::move(terminator)), launcher_(std::move(launcher)) {}

    // Throws ProviderError::missingLaunchSpec without a launch spec, else what the launcher throws.
    void start(const DetectedItem& item) const;
    // Throws ProviderError::notRunning for an item that does not run; a forced stop has no grace.
    void stop(const DetectedItem& item, bool force, std::stop_token cancel = {}) const;

    // Where an item's launch log lives, for tools that write to it themselves.
    const LoginShellLauncher& launcher() const { return launcher_; }
    const ProcessTerminator& terminator() const { return terminator_; }

private:
    ProcessTerminator terminator_;
    LoginShellLauncher launcher_;
};

} // namespace ruvo
