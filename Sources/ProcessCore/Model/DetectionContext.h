#pragma once

#include "ProcessCore/Model/DetectedItem.h"
#include "ProcessCore/Model/RawProcess.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace ruvo {

// The text of a process's cgroup file (/proc/<pid>/cgroup), absent when it cannot be read.
using ControlGroupReader = std::function<std::optional<std::string>(int32_t pid)>;

// The process table of one refresh and the processes no provider has taken yet.
class DetectionContext {
public:
    DetectionContext() = default;
    // Without a reader of control groups, containers are known by their plumbing alone.
    DetectionContext(std::vector<RawProcess> processes, std::string homeDirectory, int32_t ownProcessGroup,
                     ControlGroupReader controlGroups = {});

    const std::unordered_map<int32_t, RawProcess>& processes() const { return processes_; }
    const std::unordered_set<int32_t>& unclaimed() const { return unclaimed_; }
    const std::string& homeDirectory() const { return homeDirectory_; }
    int32_t ownProcessGroup() const { return ownProcessGroup_; }
    const std::unordered_map<int32_t, std::vector<int32_t>>& children() const { return children_; }

    const RawProcess* process(int32_t pid) const;
    // The scanned process the reference names; null when its pid is gone or names a later process.
    const RawProcess* process(const ProcessReference& reference) const;
    const RawProcess* parent(const RawProcess& process) const;
    // Unclaimed processes below `pid`, breadth first; a claimed process hides its subtree.
    std::vector<RawProcess> descendants(int32_t pid) const;
    // `root` followed by its descendants: the processes of the item it roots.
    std::vector<RawProcess> members(const RawProcess& root) const;

    // The walk a classifier starts with: every unclaimed process, in ascending pid order, mapped by
    // `rootOf` to the root of its item (null: not this classifier's); the distinct roots by pid.
    std::map<int32_t, const RawProcess*>
    unclaimedRoots(const std::function<const RawProcess*(const RawProcess&)>& rootOf) const;
    // The ports the processes listen on, ascending, each once.
    static std::vector<uint16_t> listeningPorts(const std::vector<RawProcess>& processes);
    static std::vector<ProcessReference> references(const std::vector<RawProcess>& processes);

    static bool isAppBundleExecutable(std::string_view path);
    bool isOwnedByApp(const RawProcess& process) const;

    // The container engines' own processes: monitors, port forwarders, user-mode networks, shims.
    static bool isContainerPlumbing(const RawProcess& process);
    // The containers a cgroup file names, one path per container: each path cut after the group
    // that stands for one container ("/libpod_parent/libpod-<id>", "/docker/<id>", ...).
    static std::vector<std::string> containerGroups(std::string_view controlGroupText);
    // Container plumbing, or a process that runs inside a container other than the application's
    // own: known by its control group, or, when that names no container, by a plumbing ancestor.
    // Reads the cgroup file of `process` once per refresh, so callers ask only for candidates.
    bool isContainerProcess(const RawProcess& process) const;

    // On an expiring context these take its table over instead of copying it.
    DetectionContext claiming(const std::vector<DetectedItem>& items) const&;
    DetectionContext claiming(const std::vector<DetectedItem>& items) &&;
    template <typename Pids>
    DetectionContext claimingPids(const Pids& pids) const& {
        return DetectionContext(*this).claimingPids(pids);
    }
    template <typename Pids>
    DetectionContext claimingPids(const Pids& pids) && {
        for (int32_t pid : pids) unclaimed_.erase(pid);
        return std::move(*this);
    }

    // Sorted by pid, built anew on every call; valid while this context is unchanged.
    std::vector<const RawProcess*> unclaimedProcesses() const;

    // The home folder written as "~".
    std::optional<std::string> abbreviate(const std::optional<std::string>& path) const;

    // The root's group when every process in it is a member and it is not ours; else absent.
    std::optional<int32_t> exclusiveProcessGroup(const RawProcess& root, const std::vector<RawProcess>& members) const;

private:
    struct ContainerCache;

    bool descendsFromContainerPlumbing(const RawProcess& process) const;

    std::unordered_map<int32_t, RawProcess> processes_;
    std::unordered_set<int32_t> unclaimed_;
    std::string homeDirectory_;
    int32_t ownProcessGroup_ = 0;
    std::unordered_map<int32_t, std::vector<int32_t>> children_;
    // Shared by the claiming copies of one refresh: a process's container does not depend on claims.
    std::shared_ptr<ContainerCache> containers_;
};

} // namespace ruvo
