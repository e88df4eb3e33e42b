#pragma once

#include "AppModel/ModelRegistry.h"

#include <memory>
#include <string>

namespace ruvo::testing {

// As root a scan sees every process of the machine: the model is shown only what runs in the given
// home (items by their "~" folders, sessions by their working folders), so nothing else is shown,
// stopped or started.
class HomeOnlyRegistry final : public LiveRegistry {
public:
    HomeOnlyRegistry(std::shared_ptr<ProcessRegistry> registry, std::string home)
        : LiveRegistry(std::move(registry)), home_(std::move(home)) {}

    RegistrySnapshot refresh() override {
        RegistrySnapshot snapshot = LiveRegistry::refresh();
        std::erase_if(snapshot.items, [](const DetectedItem& item) {
            return !item.signature.workingDirectory || !item.signature.workingDirectory->starts_with("~");
        });
        std::erase_if(snapshot.claudeSessions, [&](const ClaudeSession& session) {
            return !session.workingDirectory || !session.workingDirectory->starts_with(home_ + "/");
        });
        return snapshot;
    }

private:
    std::string home_;
};

} // namespace ruvo::testing
