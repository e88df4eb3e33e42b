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

// Whether `pid` is `ancestor` or lies below it in the scanned table.
bool descendsFrom(const DetectionContext& context, int32_t pid, int32_t ancestor) {
    // The walk is bounded: a table read at one moment can still hold a cycle of reused pids.
    for (int steps = 0; steps < 256; ++steps) {
        if (pid == ancestor) return true;
        const RawProcess* process = context.process(pid);
        if (!process || process->parentPID == pid || process->parentPID <= 0) return false;
        pid = process->parentPID;
    }
    return false;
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
    std::vector<Stopping> stopping;
    std::vector<Seen> seen;
    {
        std::lock_guard lock(mutex_);
        processes = scanner_.scan();
        // Read with the scan: a stop is recorded before its first signal and let go after it has
        // returned, so a stop missing here sent nothing before this scan or was over before it.
        stopping = stopping_;
        seen = seen_;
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
    // A process that outlives its parents while their item is stopped (a server that closes
    // gracefully after its package manager has gone) is still that item's, never one of its own;
    // so is one whose parents ended without a stop (Ctrl+C in a terminal, a crash).
    std::vector<std::vector<Seen>> stillStopping = remainders(stopping, remaining);
    std::vector<std::vector<Seen>> carried = carriedOver(seen, remaining);

    std::vector<DetectedItem> items;
    std::vector<size_t> producers;
    std::vector<std::optional<ProcessReference>> anchors;
    // Per item, what it carries over from the last refresh beside what its provider found.
    std::vector<std::vector<ProcessReference>> leftovers;
    for (size_t index = 0; index < providers_.size(); ++index) {
        const auto& provider = providers_[index];
        std::string typeName = provider->typeName();
        std::vector<DetectedItem> found;
        bool detected = true;
        try {
            found = provider->detect(remaining);
        } catch (...) {
            detected = false; // a failing provider adds nothing and claims nothing
        }
        if (detected) remaining = std::move(remaining).claiming(found);
        // What an item left behind joins the item when its provider still finds it, and stands for
        // the item ahead of the provider's own items otherwise, so that it keeps the item's id.
        std::vector<Seen> ahead = std::move(stillStopping[index]);
        std::vector<std::vector<ProcessReference>> joined(found.size());
        for (auto& left : carried[index]) {
            auto same = std::find_if(found.begin(), found.end(),
                                     [&](const DetectedItem& item) { return item.id == left.item.id; });
            if (same == found.end()) {
                ahead.push_back(std::move(left));
                continue;
            }
            auto& into = joined[size_t(same - found.begin())];
            into.insert(into.end(), left.item.members.begin(), left.item.members.end());
            for (const auto& member : left.item.members)
                if (std::find(same->members.begin(), same->members.end(), member) == same->members.end())
                    same->members.push_back(member);
            same->ports.insert(same->ports.end(), left.item.ports.begin(), left.item.ports.end());
            std::sort(same->ports.begin(), same->ports.end());
            same->ports.erase(std::unique(same->ports.begin(), same->ports.end()), same->ports.end());
        }
        for (auto& left : ahead) {
            left.item.providerID = typeName;
            leftovers.push_back(left.item.members);
            items.push_back(std::move(left.item));
            producers.push_back(index);
            anchors.push_back(std::move(left.anchor));
        }
        for (size_t i = 0; i < found.size(); ++i) {
            found[i].providerID = typeName;
            anchors.push_back(found[i].root);
            leftovers.push_back(std::move(joined[i]));
            items.push_back(std::move(found[i]));
            producers.push_back(index);
        }
    }

    items = disambiguated(std::move(items));
    {
        std::vector<Seen> produced;
        for (size_t i = 0; i < items.size(); ++i) {
            if (items[i].members.empty() || !anchors[i]) continue;
            Seen record{items[i], producers[i], anchors[i]};
            // Of an item found from its root, its tree and what it carries over are followed: members
            // that never were below the root (a cluster's processes) lose no parent when it ends.
            const std::vector<ProcessReference>& carriedOn = leftovers[i];
            if (const RawProcess* anchor = remaining.process(*anchors[i]))
                std::erase_if(record.item.members, [&](const ProcessReference& member) {
                    return !descendsFrom(remaining, member.pid, anchor->pid) &&
                           std::find(carriedOn.begin(), carriedOn.end(), member) == carriedOn.end();
                });
            if (!record.item.members.empty()) produced.push_back(std::move(record));
        }
        std::lock_guard lock(mutex_);
        for (size_t i = 0; i < items.size(); ++i) owners_.insert_or_assign(items[i].id, producers[i]);
        seen_ = std::move(produced);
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

void ProcessRegistry::start(const DetectedItem& item) { providers_[provider(item)]->start(item); }

void ProcessRegistry::stop(const DetectedItem& item, bool force) {
    const size_t index = provider(item);
    // Recorded before the provider's first signal and let go once it has returned (see refresh):
    // what still lives then did not stop, and is shown for what it is again.
    std::optional<uint64_t> key;
    if (!item.members.empty()) {
        std::lock_guard lock(mutex_);
        key = nextStopKey_++;
        stopping_.push_back(Stopping{*key, item, index});
    }
    try {
        providers_[index]->stop(item, force);
    } catch (...) {
        if (key) release(*key);
        throw;
    }
    if (key) release(*key);
}

void ProcessRegistry::release(uint64_t stopKey) {
    std::lock_guard lock(mutex_);
    std::erase_if(stopping_, [&](const Stopping& stop) { return stop.key == stopKey; });
}

std::vector<std::vector<ProcessRegistry::Seen>> ProcessRegistry::remainders(const std::vector<Stopping>& stopping,
                                                                            DetectionContext& context) const {
    std::vector<std::vector<Seen>> byProvider(providers_.size());
    for (const auto& stop : stopping) {
        std::vector<ProcessReference> live;
        std::unordered_set<int32_t> pids;
        for (const auto& member : stop.item.members)
            if (const RawProcess* process = context.process(member);
                process && context.unclaimed().contains(process->pid) && pids.insert(process->pid).second)
                live.push_back(member);
        const size_t livingMembers = live.size();
        for (size_t i = 0; i < livingMembers; ++i)
            for (const auto& below : context.descendants(live[i].pid))
                if (pids.insert(below.pid).second) live.push_back(below.reference());
        if (live.empty()) continue;

        // Claimed at once: a second stop of the same item finds nothing left to show.
        context = std::move(context).claimingPids(pids);
        DetectedItem left = stop.item;
        if (!left.root || !context.process(*left.root) || !pids.contains(left.root->pid)) left.root = live.front();
        left.members = std::move(live);
        byProvider[stop.provider].push_back(Seen{std::move(left), stop.provider, stop.item.root});
    }
    return byProvider;
}

std::vector<std::vector<ProcessRegistry::Seen>> ProcessRegistry::carriedOver(const std::vector<Seen>& seen,
                                                                             DetectionContext& context) const {
    std::vector<std::vector<Seen>> byProvider(providers_.size());
    for (const auto& earlier : seen) {
        // What the provider will find again from the root, when the root still runs unclaimed.
        std::unordered_set<int32_t> reachable;
        const RawProcess* anchor = earlier.anchor ? context.process(*earlier.anchor) : nullptr;
        if (anchor && context.unclaimed().contains(anchor->pid)) {
            reachable.insert(anchor->pid);
            for (const auto& below : context.descendants(anchor->pid)) reachable.insert(below.pid);
        }
        std::vector<const RawProcess*> live;
        std::unordered_set<int32_t> pids;
        for (const auto& member : earlier.item.members)
            if (const RawProcess* process = context.process(member);
                process && context.unclaimed().contains(process->pid) && !reachable.contains(process->pid) &&
                pids.insert(process->pid).second)
                live.push_back(process);
        const size_t livingMembers = live.size();
        for (size_t i = 0; i < livingMembers; ++i)
            for (const auto& below : context.descendants(live[i]->pid))
                if (!reachable.contains(below.pid) && pids.insert(below.pid).second)
                    live.push_back(context.process(below.pid));
        if (live.empty()) continue;

        context = std::move(context).claimingPids(pids);
        DetectedItem left = earlier.item;
        std::vector<RawProcess> processes;
        left.members.clear();
        for (const RawProcess* process : live) {
            left.members.push_back(process->reference());
            processes.push_back(*process);
        }
        if (!left.root || !context.process(*left.root) || !pids.contains(left.root->pid))
            left.root = left.members.front();
        // Only what still listens: a server that closes gracefully may have let its port go.
        left.ports = DetectionContext::listeningPorts(processes);
        size_t provider = earlier.provider < byProvider.size() ? earlier.provider : 0;
        byProvider[provider].push_back(Seen{std::move(left), provider, earlier.anchor});
    }
    return byProvider;
}

size_t ProcessRegistry::provider(const DetectedItem& item) {
    {
        std::lock_guard lock(mutex_);
        if (auto owner = owners_.find(item.id); owner != owners_.end()) return owner->second;
    }
    if (item.providerID)
        for (size_t index = 0; index < providers_.size(); ++index)
            if (providers_[index]->typeName() == *item.providerID) return index;
    for (size_t index = 0; index < providers_.size(); ++index)
        if (providers_[index]->category() == item.signature.category) return index;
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
