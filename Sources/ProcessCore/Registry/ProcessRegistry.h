#pragma once

#include "Platform/Preferences.h"

#include "Base/LatestSignal.h"
#include "ProcessCore/Claude/ClaudeSessionScanner.h"
#include "ProcessCore/Model/DetectedItem.h"
#include "ProcessCore/Model/ProcessProvider.h"
#include "ProcessCore/Model/RawProcess.h"
#include "ProcessCore/Model/ResourceUsage.h"
#include "ProcessCore/Registry/PortOwner.h"
#include "ProcessCore/Registry/RegistrySnapshot.h"
#include "ProcessCore/System/ControlGroupFiles.h"
#include "ProcessCore/System/ProcessScanner.h"
#include "ProcessCore/System/ResourceSampler.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <variant>
#include <vector>

namespace ruvo {

// The one way the application sees the machine: a refresh turns the process table, the Claude
// sessions and every provider's findings into a snapshot, and start and stop requests go to the
// provider that owns the item. All calls block and may come from any thread; the lock is never
// held while a provider works, so a stop that waits out its grace period holds up no refresh.
class ProcessRegistry {
public:
    // One element per provider event; a burst reaches a slow reader as one element.
    using Changes = LatestSignal<std::monostate>;

    // `providers` in detection order; empty entries are left out.
    ProcessRegistry(std::vector<std::shared_ptr<ProcessProvider>> providers, std::string homeDirectory);
    ~ProcessRegistry();
    ProcessRegistry(const ProcessRegistry&) = delete;
    ProcessRegistry& operator=(const ProcessRegistry&) = delete;

    // Never throws: a provider that fails adds nothing.
    RegistrySnapshot refresh();
    // CPU and memory of the item's member processes.
    ResourceUsage usage(const DetectedItem& item);
    // Throw ProviderError::unsupported when no provider handles the item, else what the provider throws.
    void start(const DetectedItem& item);
    void stop(const DetectedItem& item, bool force);

    // Read without waiting for the registry; it never finishes while the registry lives.
    const std::shared_ptr<Changes>& changes() const { return changes_; }
    const std::vector<std::shared_ptr<ProcessProvider>>& providers() const { return providers_; }
    const std::string& homeDirectory() const { return homeDirectory_; }

    // The application's item sources in detection order: node, Homebrew services, database, Docker,
    // Kubernetes (over that same Docker provider), listening servers. Each process-based provider
    // has a control of its own; home and environment are this process's at the call.
    static std::vector<std::shared_ptr<ProcessProvider>> defaultProviders();
    // The same set, reading the stop grace period from `preferences`.
    static std::vector<std::shared_ptr<ProcessProvider>> defaultProviders(const Preferences& preferences);

    // The second item with an id gets "-1" appended, the third "-2", and so on; signatures stay.
    static std::vector<DetectedItem> disambiguated(std::vector<DetectedItem> items);
    // The first process in scan order that listens on a port owns it; the item is the last one
    // that counts the process among its members.
    static std::map<uint16_t, PortOwner> portOwners(const std::vector<RawProcess>& processes,
                                                    const std::vector<DetectedItem>& items);

private:
    // An item whose stop is under way, as it was handed to the stop, and the provider doing it.
    struct Stopping {
        uint64_t key = 0;
        DetectedItem item;
        size_t provider = 0;
    };
    // An item of the last refresh, the provider that produced it, and the process from which that
    // provider finds it: the root it found, kept also once the item is carried without it.
    struct Seen {
        DetectedItem item;
        size_t provider = 0;
        std::optional<ProcessReference> anchor;
    };

    // The index of the provider that last produced the item's id in this run, else of the one whose
    // type name is the item's provider id, else of the first of the item's category.
    size_t provider(const DetectedItem& item);
    // What still runs of each item being stopped, claimed in `context` and by provider: the item as
    // its stop was asked for, with the members that live and what they started since.
    std::vector<std::vector<Seen>> remainders(const std::vector<Stopping>& stopping, DetectionContext& context) const;
    // The members of the last refresh's items that their provider can no longer reach from the
    // item's root (its root has ended, or they left its tree), with what they started since; claimed
    // in `context` and by provider, each as the item it belonged to.
    std::vector<std::vector<Seen>> carriedOver(const std::vector<Seen>& seen, DetectionContext& context) const;
    void release(uint64_t stopKey);

    const std::vector<std::shared_ptr<ProcessProvider>> providers_;
    const std::string homeDirectory_;
    const std::shared_ptr<Changes> changes_;

    // Guards what follows; never held across a provider call.
    std::mutex mutex_;
    ProcessScanner scanner_;
    ResourceSampler sampler_;
    ClaudeSessionScanner claudeScanner_;
    // Read by the detection contexts, which may outlive a refresh in a provider's hands.
    const std::shared_ptr<ControlGroupFiles> controlGroups_ = std::make_shared<ControlGroupFiles>();
    // Item id to the index of the provider that produced it last; entries are never removed.
    std::unordered_map<std::string, size_t> owners_;
    // The stops under way, from before their first signal until they have returned.
    std::vector<Stopping> stopping_;
    uint64_t nextStopKey_ = 0;
    // The items with members that the last refresh produced.
    std::vector<Seen> seen_;

    // One per provider whose events can still come; last, so they stop before the rest goes.
    std::vector<std::jthread> forwarders_;
};

} // namespace ruvo
