#include "ProcessCore/Registry/ProcessRegistry.h"

#include "Platform/Paths.h"
#include "ProcessCore/Claude/ClaudeLinks.h"
#include "ProcessCore/Control/LocalProcessControl.h"
#include "ProcessCore/Kubernetes/KubernetesProvider.h"
#include "ProcessCore/Model/DetectionContext.h"
#include "ProcessCore/Providers/BrewServicesProvider.h"
#include "ProcessCore/Providers/DatabaseProvider.h"
#include "ProcessCore/Providers/DockerProvider.h"
#include "ProcessCore/Providers/ListeningServerProvider.h"
#include "ProcessCore/Providers/NodeProvider.h"
#include "ProcessCore/System/Subprocess.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <unordered_set>

namespace ruvo {
namespace {

std::vector<std::shared_ptr<ProcessProvider>> withoutEmpty(std::vector<std::shared_ptr<ProcessProvider>> providers) {
    std::erase(providers, nullptr);
    return providers;
}

// Hands every event of one provider on as one change, until the provider's stream ends or the
// registry goes away.
void forward(std::stop_token stop, std::shared_ptr<ProviderEvents> events,
             std::shared_ptr<ProcessRegistry::Changes> changes) {
    try {
        while (!stop.stop_requested()) {
            if (!events->next(stop)) return;
            changes->send(std::monostate{});
        }
    } catch (...) {
        // Nothing to tell: the changes only ever prompt an extra refresh.
    }
}

} // namespace

ProcessRegistry::ProcessRegistry(std::vector<std::shared_ptr<ProcessProvider>> providers, std::string homeDirectory)
    : providers_(withoutEmpty(std::move(providers))), homeDirectory_(std::move(homeDirectory)),
      changes_(std::make_shared<Changes>()), claudeScanner_(homeDirectory_) {
    for (const auto& provider : providers_) {
        std::shared_ptr<ProviderEvents> events = provider->events();
        if (!events) continue;
        if (events->isFinished()) {
            // A stream that ended before anyone read it may still hold its last event.
            if (events->take()) changes_->send(std::monostate{});
            continue;
        }
        forwarders_.emplace_back(forward, events, changes_);
    }
}

ProcessRegistry::~ProcessRegistry() {
    for (auto& forwarder : forwarders_) forwarder.request_stop();
    for (auto& forwarder : forwarders_) forwarder.join();
}

RegistrySnapshot ProcessRegistry::refresh() {
    using Clock = std::chrono::steady_clock;
    RegistrySnapshot snapshot;

    const auto t0 = Clock::now();
    std::vector<RawProcess> processes;
    {
        std::lock_guard lock(mutex_);
        processes = scanner_.scan();
    }
    const auto t1 = Clock::now();
    snapshot.scanDuration = t1 - t0;
    const auto t2 = Clock::now();

    // The table moves into the context; the port owners need only the listeners, in scan order.
    const auto processCount = static_cast<int>(processes.size());
    std::vector<RawProcess> listeners;
    for (const auto& process : processes)
        if (!process.listeningPorts.empty()) listeners.push_back(process);
    DetectionContext context(std::move(processes), homeDirectory_, ::getpgrp(),
                             [files = controlGroups_](int32_t pid) { return files->read(pid); });
    {
        std::lock_guard lock(mutex_);
        try {
            snapshot.claudeSessions = claudeScanner_.scan(context);
        } catch (...) {
            // Unreadable Claude files leave the sessions out of this refresh, never the items.
            snapshot.claudeSessions.clear();
        }
    }
    // Only the Claude Code processes themselves: what they start stays for the providers.
    std::vector<int32_t> sessionPIDs;
    for (const auto& session : snapshot.claudeSessions)
        if (session.process) sessionPIDs.push_back(session.process->pid);
    DetectionContext remaining = std::move(context).claimingPids(sessionPIDs);

    std::vector<DetectedItem> items;
    std::vector<size_t> producers;
    for (size_t index = 0; index < providers_.size(); ++index) {
        const auto& provider = providers_[index];
        std::vector<DetectedItem> found;
        try {
            found = provider->detect(remaining);
        } catch (...) {
            continue; // a failing provider adds nothing and claims nothing
        }
        remaining = std::move(remaining).claiming(found);
        std::string typeName = provider->typeName();
        for (auto& item : found) {
            item.providerID = typeName;
            items.push_back(std::move(item));
            producers.push_back(index);
        }
    }

    items = disambiguated(std::move(items));
    {
        std::lock_guard lock(mutex_);
        for (size_t i = 0; i < items.size(); ++i) owners_.insert_or_assign(items[i].id, producers[i]);
    }

    // Claims take processes off the unclaimed set only: the table is still the whole one.
    const std::unordered_map<int32_t, RawProcess>& table = remaining.processes();
    std::unordered_map<int32_t, std::string> sessionsByPID;
    for (const auto& session : snapshot.claudeSessions)
        if (session.process) sessionsByPID.emplace(session.process->pid, session.linkKey());
    for (auto& item : items) {
        if (item.members.empty()) continue;
        std::vector<const RawProcess*> records;
        records.reserve(item.members.size());
        for (const auto& member : item.members)
            if (auto found = table.find(member.pid); found != table.end()) records.push_back(&found->second);
        item.claudeSessionID = ClaudeLinks::sessionID(records, table, sessionsByPID);
    }

    snapshot.portOwners = portOwners(listeners, items);
    {
        std::lock_guard lock(mutex_);
        snapshot.claudeTokens = claudeScanner_.tokenTotals();
    }
    controlGroups_->closeUnused();
    snapshot.processCount = processCount;
    snapshot.items = std::move(items);
    snapshot.detectionDuration = Clock::now() - t2;
    return snapshot;
}

ResourceUsage ProcessRegistry::usage(const DetectedItem& item) {
    std::lock_guard lock(mutex_);
    return sampler_.usage(item.members);
}

void ProcessRegistry::start(const DetectedItem& item) { provider(item)->start(item); }

void ProcessRegistry::stop(const DetectedItem& item, bool force) { provider(item)->stop(item, force); }

std::shared_ptr<ProcessProvider> ProcessRegistry::provider(const DetectedItem& item) {
    {
        std::lock_guard lock(mutex_);
        if (auto owner = owners_.find(item.id); owner != owners_.end()) return providers_[owner->second];
    }
    if (item.providerID)
        for (const auto& provider : providers_)
            if (provider->typeName() == *item.providerID) return provider;
    for (const auto& provider : providers_)
        if (provider->category() == item.signature.category) return provider;
    throw ProviderError::unsupported();
}

std::vector<DetectedItem> ProcessRegistry::disambiguated(std::vector<DetectedItem> items) {
    std::unordered_map<std::string, int> seen;
    for (auto& item : items) {
        int earlier = seen[item.id]++;
        if (earlier >= 1) item.id += "-" + std::to_string(earlier);
    }
    return items;
}

std::map<uint16_t, PortOwner> ProcessRegistry::portOwners(const std::vector<RawProcess>& processes,
                                                          const std::vector<DetectedItem>& items) {
    std::unordered_map<int32_t, const std::string*> itemOfProcess;
    for (const auto& item : items)
        for (const auto& member : item.members) itemOfProcess.insert_or_assign(member.pid, &item.id);
    std::map<uint16_t, PortOwner> owners;
    for (const auto& process : processes)
        for (uint16_t port : process.listeningPorts) {
            if (owners.contains(port)) continue;
            PortOwner owner{process.pid, process.executableName, std::nullopt};
            if (auto item = itemOfProcess.find(process.pid); item != itemOfProcess.end()) owner.itemID = *item->second;
            owners.emplace(port, std::move(owner));
        }
    return owners;
}

std::vector<std::shared_ptr<ProcessProvider>> ProcessRegistry::defaultProviders() {
    return defaultProviders(Preferences::standard());
}

std::vector<std::shared_ptr<ProcessProvider>> ProcessRegistry::defaultProviders(const Preferences& preferences) {
    const std::string home = Paths::homeDirectory();
    // Made first: the Docker provider is listed and also serves the Kubernetes provider.
    auto docker = std::make_shared<DockerProvider>(home, preferences, DockerProvider::Dependencies{});
    auto shared = std::make_shared<const Preferences>(preferences);
    auto control = [&] {
        return LocalProcessControl(ProcessTerminator(shared),
                                   LoginShellLauncher(LoginShellLauncher::defaultLogDirectory()));
    };
    return {
        std::make_shared<NodeProvider>(control()),
        std::make_shared<BrewServicesProvider>(home),
        std::make_shared<DatabaseProvider>(control()),
        docker,
        std::make_shared<KubernetesProvider>(docker, control(), home, Subprocess::currentEnvironment()),
        std::make_shared<ListeningServerProvider>(control()),
    };
}

} // namespace ruvo
