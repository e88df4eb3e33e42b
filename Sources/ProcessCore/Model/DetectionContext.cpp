#include "ProcessCore/Model/DetectionContext.h"

#include "ProcessCore/Model/PathTail.h"

#include <algorithm>
#include <deque>

namespace ruvo {

DetectionContext::DetectionContext(const std::vector<RawProcess>& processes, std::string homeDirectory,
                                   int32_t ownProcessGroup)
    : homeDirectory_(std::move(homeDirectory)), ownProcessGroup_(ownProcessGroup) {
    processes_.reserve(processes.size());
    for (const auto& process : processes) {
        processes_.insert_or_assign(process.pid, process);
        children_[process.parentPID].push_back(process.pid);
    }
    unclaimed_.reserve(processes_.size());
    for (const auto& [pid, _] : processes_) unclaimed_.insert(pid);
}

const RawProcess* DetectionContext::process(int32_t pid) const {
    auto it = processes_.find(pid);
    return it == processes_.end() ? nullptr : &it->second;
}

const RawProcess* DetectionContext::parent(const RawProcess& process) const { return this->process(process.parentPID); }

std::vector<RawProcess> DetectionContext::descendants(int32_t pid) const {
    std::vector<RawProcess> result;
    auto start = children_.find(pid);
    if (start == children_.end()) return result;
    std::deque<int32_t> queue(start->second.begin(), start->second.end());
    std::unordered_set<int32_t> visited{pid};
    while (!queue.empty()) {
        int32_t next = queue.front();
        queue.pop_front();
        if (!visited.insert(next).second) continue;
        if (!unclaimed_.contains(next)) continue;
        auto found = processes_.find(next);
        if (found == processes_.end()) continue;
        result.push_back(found->second);
        if (auto kids = children_.find(next); kids != children_.end())
            queue.insert(queue.end(), kids->second.begin(), kids->second.end());
    }
    return result;
}

std::vector<RawProcess> DetectionContext::members(const RawProcess& root) const {
    std::vector<RawProcess> members{root};
    auto below = descendants(root.pid);
    members.insert(members.end(), std::make_move_iterator(below.begin()), std::make_move_iterator(below.end()));
    return members;
}

std::map<int32_t, const RawProcess*>
DetectionContext::unclaimedRoots(const std::function<const RawProcess*(const RawProcess&)>& rootOf) const {
    std::vector<int32_t> pids(unclaimed_.begin(), unclaimed_.end());
    std::sort(pids.begin(), pids.end());
    std::map<int32_t, const RawProcess*> roots;
    for (int32_t pid : pids) {
        const RawProcess* found = process(pid);
        if (!found) continue;
        if (const RawProcess* root = rootOf(*found)) roots.emplace(root->pid, root);
    }
    return roots;
}

std::vector<uint16_t> DetectionContext::listeningPorts(const std::vector<RawProcess>& processes) {
    std::vector<uint16_t> ports;
    for (const auto& process : processes)
        ports.insert(ports.end(), process.listeningPorts.begin(), process.listeningPorts.end());
    std::sort(ports.begin(), ports.end());
    ports.erase(std::unique(ports.begin(), ports.end()), ports.end());
    return ports;
}

std::vector<ProcessReference> DetectionContext::references(const std::vector<RawProcess>& processes) {
    std::vector<ProcessReference> references;
    references.reserve(processes.size());
    for (const auto& process : processes) references.push_back(process.reference());
    return references;
}

bool DetectionContext::isAppBundleExecutable(std::string_view path) {
    return path.find(".app/Contents/") != std::string_view::npos && path.find(".framework/") == std::string_view::npos;
}

bool DetectionContext::isOwnedByApp(const RawProcess& process) const {
    if (isAppBundleExecutable(process.executablePath)) return true;
    const RawProcess* up = parent(process);
    return up && isAppBundleExecutable(up->executablePath);
}

DetectionContext DetectionContext::claiming(const std::vector<DetectedItem>& items) const& {
    return DetectionContext(*this).claiming(items);
}

DetectionContext DetectionContext::claiming(const std::vector<DetectedItem>& items) && {
    for (const auto& item : items)
        for (const auto& member : item.members) unclaimed_.erase(member.pid);
    return std::move(*this);
}

std::vector<RawProcess> DetectionContext::unclaimedProcesses() const {
    std::vector<RawProcess> result;
    result.reserve(unclaimed_.size());
    for (int32_t pid : unclaimed_)
        if (auto it = processes_.find(pid); it != processes_.end()) result.push_back(it->second);
    std::stable_sort(result.begin(), result.end(),
                     [](const RawProcess& a, const RawProcess& b) { return a.pid < b.pid; });
    return result;
}

std::optional<std::string> DetectionContext::abbreviate(const std::optional<std::string>& path) const {
    if (!path) return std::nullopt;
    return homeAbbreviated(*path, homeDirectory_);
}

std::optional<int32_t> DetectionContext::exclusiveProcessGroup(const RawProcess& root,
                                                               const std::vector<RawProcess>& members) const {
    int32_t group = root.processGroupID;
    if (group < 2 || group == ownProcessGroup_) return std::nullopt;
    std::unordered_set<int32_t> memberPids;
    for (const auto& member : members) memberPids.insert(member.pid);
    for (const auto& [pid, process] : processes_)
        if (process.processGroupID == group && !memberPids.contains(pid)) return std::nullopt;
    return group;
}

} // namespace ruvo
