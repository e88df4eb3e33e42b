#pragma once

#include "ProcessCore/Claude/ClaudeSession.h"
#include "ProcessCore/Claude/ClaudeTokenLedger.h"
#include "ProcessCore/Model/DetectedItem.h"
#include "ProcessCore/Registry/PortOwner.h"

#include <chrono>
#include <cstdint>
#include <map>
#include <vector>

namespace ruvo {

// What one refresh of the registry saw.
struct RegistrySnapshot {
    // Provider by provider in provider order; ids unique, provider ids and Claude links filled in.
    std::vector<DetectedItem> items;
    std::map<uint16_t, PortOwner> portOwners;
    std::vector<ClaudeSession> claudeSessions;
    ClaudeTokenLedger::Totals claudeTokens;
    int processCount = 0;
    // The process scan alone.
    std::chrono::nanoseconds scanDuration{0};
    // Everything after the scan: the context, the Claude scan, the providers and the steps after them.
    std::chrono::nanoseconds detectionDuration{0};

    bool operator==(const RegistrySnapshot&) const = default;
};

} // namespace ruvo
