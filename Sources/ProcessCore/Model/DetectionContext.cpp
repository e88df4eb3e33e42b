/*
 * Holds one refresh's process table, indexed by pid and by parent pid, together with the set of
 * pids that no provider has claimed yet. Classifiers find roots with `unclaimedRoots`, gather
 * items with `members` and `descendants`, and then call `claiming` or `claimingPids` to get a
 * context without those pids, so later classifiers see only what is left. Container checks read
 * cgroup text through an optional reader. They cache each answer in a ContainerCache that every
 * claiming copy shares, guarded by its mutex.
 */
#include "ProcessCore/Model/DetectionContext.h"

#include "ProcessCore/Model/PathTail.h"

#include <unistd.h>

#include <algorithm>
#include <deque>
#include <mutex>

namespace ruvo {
namespace {

// A holder is a group whose every child component is one container.
enum class GroupKind { other, container, holder };

// What one component of a cgroup path stands for: one container ("libpod-<id>.scope",
// "docker-<id>.scope", "crio-<id>.scope", the containerd service of the shims), or a group whose
// every child is one container ("libpod_parent", "docker", "kubepods...").
GroupKind groupKind(std::string_view name) {
    // A "docker-" name counts only with the ".scope" suffix; the other prefixes match on their
    // own.
    if (name.starts_with("libpod-") || name.starts_with("crio-") || name.starts_with("cri-containerd-") ||
        name.starts_with("containerd") || (name.starts_with("docker-") && name.ends_with(".scope")))
        return GroupKind::container;
    if (name == "libpod_parent" || name == "docker" || name.starts_with("kubepods")) return GroupKind::holder;
    return GroupKind::other;
}

// The path of a line "<hierarchy>:<controllers>:<path>", or empty.
std::string_view groupPath(std::string_view line) {
    // Splits only on the first two colons, so colons inside the path stay in it: "0::/a:b" gives
    // "/a:b". A line with fewer than two colons gives empty text, which names no container.
    size_t first = line.find(':');
    if (first == std::string_view::npos) return {};
    size_t second = line.find(':', first + 1);
    if (second == std::string_view::npos) return {};
    return line.substr(second + 1);
}

} // namespace

// `own` is filled on the first query that finds no cached answer, and `answers` holds one verdict
// per pid for the rest of the refresh.
struct DetectionContext::ContainerCache {
    ControlGroupReader read;
    std::mutex mutex;
    std::optional<std::vector<std::string>> own; // the application's container groups, read once
    std::unordered_map<int32_t, bool> answers;
};

DetectionContext::DetectionContext(std::vector<RawProcess> processes, std::string homeDirectory,
                                   int32_t ownProcessGroup, ControlGroupReader controlGroups)
    : homeDirectory_(std::move(homeDirectory)), ownProcessGroup_(ownProcessGroup) {
    // Without a reader `containers_` stays null, and container checks fall back on plumbing
    // ancestors.
    if (controlGroups) {
        containers_ = std::make_shared<ContainerCache>();
        containers_->read = std::move(controlGroups);
    }
    processes_.reserve(processes.size());
    for (auto& process : processes) {
        // Child lists follow the input order; they are what `descendants` walks.
        children_[process.parentPID].push_back(process.pid);
        const int32_t pid = process.pid;
        processes_.insert_or_assign(pid, std::move(process));
    }
    unclaimed_.reserve(processes_.size());
    // Every scanned process starts unclaimed.
    for (const auto& [pid, _] : processes_) unclaimed_.insert(pid);
}

const RawProcess* DetectionContext::process(int32_t pid) const {
    auto it = processes_.find(pid);
    return it == processes_.end() ? nullptr : &it->second;
}

const RawProcess* DetectionContext::process(const ProcessReference& reference) const {
    const RawProcess* found = process(reference.pid);
    // A pid that was reused by a process with a different start date gives null.
    if (!found || !reference.startedAt(found->startDate)) return nullptr;
    return found;
}

const RawProcess* DetectionContext::parent(const RawProcess& process) const { return this->process(process.parentPID); }

// A claimed process is skipped and its children are never queued, so its whole subtree is hidden.
// The starting pid need not be in the table.
std::vector<RawProcess> DetectionContext::descendants(int32_t pid) const {
    std::vector<RawProcess> result;
    auto start = children_.find(pid);
    if (start == children_.end()) return result;
    std::deque<int32_t> queue(start->second.begin(), start->second.end());
    // Seeding `visited` with the start pid keeps it out of the result and ends any walk that loops
    // back through parent links.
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

// The root is included even when it is claimed; only its descendants are filtered.
std::vector<RawProcess> DetectionContext::members(const RawProcess& root) const {
    std::vector<RawProcess> members{root};
    auto below = descendants(root.pid);
    members.insert(members.end(), std::make_move_iterator(below.begin()), std::make_move_iterator(below.end()));
    return members;
}

std::map<int32_t, const RawProcess*>
DetectionContext::unclaimedRoots(const std::function<const RawProcess*(const RawProcess&)>& rootOf) const {
    // Sorting makes `rootOf` run in ascending pid order. `emplace` keeps the first entry when
    // several processes map to the same root.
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
    // Sort and unique together drop repeats: {3000, 80, 3000} gives {80, 3000}.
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
    // "/A.app/Contents/MacOS/A" qualifies, while a path through ".framework/" inside a bundle does
    // not.
    return path.find(".app/Contents/") != std::string_view::npos && path.find(".framework/") == std::string_view::npos;
}

bool DetectionContext::isOwnedByApp(const RawProcess& process) const {
    // Only the process itself and its direct parent are checked, not further ancestors.
    if (isAppBundleExecutable(process.executablePath)) return true;
    const RawProcess* up = parent(process);
    return up && isAppBundleExecutable(up->executablePath);
}

bool DetectionContext::isContainerPlumbing(const RawProcess& process) {
    static const std::unordered_set<std::string> names{"conmon",     "rootlessport", "slirp4netns", "pasta",
                                                       "pasta.avx2", "docker-proxy", "aardvark-dns"};
    return names.contains(process.executableName) || process.executableName.starts_with("containerd-shim");
}

// Each line gives at most one group, and repeats across lines are kept once, in first-seen order.
// "0::/machine.slice/libpod-abc.scope/x" gives "/machine.slice/libpod-abc.scope", and
// "12:pids:/docker/abc" gives "/docker/abc".
std::vector<std::string> DetectionContext::containerGroups(std::string_view controlGroupText) {
    std::vector<std::string> groups;
    while (!controlGroupText.empty()) {
        size_t newline = controlGroupText.find('\n');
        std::string_view path = groupPath(controlGroupText.substr(0, newline));
        controlGroupText =
            newline == std::string_view::npos ? std::string_view() : controlGroupText.substr(newline + 1);

        // The end of the deepest component that names a container, or of the one right below a holder.
        size_t end = std::string_view::npos;
        bool belowHolder = false;
        // The path starts with "/", so the first component is empty and counts as other.
        for (size_t start = 0; start < path.size();) {
            size_t slash = path.find('/', start);
            size_t stop = slash == std::string_view::npos ? path.size() : slash;
            GroupKind kind = groupKind(path.substr(start, stop - start));
            // Later matches overwrite `end`, so the deepest qualifying component decides where the
            // path is cut.
            if (kind != GroupKind::other || belowHolder) end = stop;
            // Being below a holder applies only to the very next component.
            belowHolder = kind == GroupKind::holder;
            start = stop + 1;
        }
        // Lines that name no container add nothing.
        if (end == std::string_view::npos) continue;
        std::string group(path.substr(0, end));
        if (std::find(groups.begin(), groups.end(), group) == groups.end()) groups.push_back(std::move(group));
    }
    return groups;
}

bool DetectionContext::descendsFromContainerPlumbing(const RawProcess& process) const {
    const RawProcess* current = &process;
    // Each step moves to an ancestor; the bound only guards a table with a cycle.
    for (size_t steps = 0; steps < processes_.size(); ++steps) {
        current = parent(*current);
        if (!current) return false;
        if (isContainerPlumbing(*current)) return true;
    }
    return false;
}

// Plumbing is decided by name alone, with no file read. Otherwise a cached verdict is used, or the
// cgroup text is read and the verdict is stored.
bool DetectionContext::isContainerProcess(const RawProcess& process) const {
    if (isContainerPlumbing(process)) return true;
    if (!containers_) return descendsFromContainerPlumbing(process);

    ContainerCache& cache = *containers_;
    bool readOwn = false;
    {
        std::lock_guard lock(cache.mutex);
        if (auto found = cache.answers.find(process.pid); found != cache.answers.end()) return found->second;
        readOwn = !cache.own.has_value();
    }
    // Read without the lock: the readers of one context never wait on each other's files.
    std::optional<std::vector<std::string>> own;
    // The application's own groups are read only while `own` is still unset. Two threads may both
    // read them, but the first one stored is kept.
    if (readOwn) own = containerGroups(cache.read(static_cast<int32_t>(::getpid())).value_or(""));
    // An unreadable file gives empty text and no groups, which leads to the plumbing-ancestor
    // check below.
    std::optional<std::string> text = cache.read(process.pid);
    std::vector<std::string> groups = containerGroups(text.value_or(""));

    std::lock_guard lock(cache.mutex);
    if (!cache.own) cache.own = std::move(own);
    // The application's own container (a toolbox, a development container) holds the user's work.
    bool foreign = std::any_of(groups.begin(), groups.end(), [&](const std::string& group) {
        return std::find(cache.own->begin(), cache.own->end(), group) == cache.own->end();
    });
    // A process whose groups all lie in the application's container is not a container process,
    // even when it has a plumbing ancestor.
    bool answer = foreign || (groups.empty() && descendsFromContainerPlumbing(process));
    // `emplace` keeps any verdict that another thread stored first.
    cache.answers.emplace(process.pid, answer);
    return answer;
}

DetectionContext DetectionContext::claiming(const std::vector<DetectedItem>& items) const& {
    // Copies the table and then claims on the copy; the copy shares the container cache.
    return DetectionContext(*this).claiming(items);
}

DetectionContext DetectionContext::claiming(const std::vector<DetectedItem>& items) && {
    for (const auto& item : items)
        for (const auto& member : item.members) unclaimed_.erase(member.pid);
    return std::move(*this);
}

// The unordered set iterates in no fixed order, so the pointers are sorted by pid.
std::vector<const RawProcess*> DetectionContext::unclaimedProcesses() const {
    std::vector<const RawProcess*> result;
    result.reserve(unclaimed_.size());
    for (int32_t pid : unclaimed_)
        if (auto it = processes_.find(pid); it != processes_.end()) result.push_back(&it->second);
    std::stable_sort(result.begin(), result.end(),
                     [](const RawProcess* a, const RawProcess* b) { return a->pid < b->pid; });
    return result;
}

std::optional<std::string> DetectionContext::abbreviate(const std::optional<std::string>& path) const {
    if (!path) return std::nullopt;
    return homeAbbreviated(*path, homeDirectory_);
}

std::optional<int32_t> DetectionContext::exclusiveProcessGroup(const RawProcess& root,
                                                               const std::vector<RawProcess>& members) const {
    // Groups 0 and 1 are never treated as exclusive, and neither is this application's own group.
    int32_t group = root.processGroupID;
    if (group < 2 || group == ownProcessGroup_) return std::nullopt;
    std::unordered_set<int32_t> memberPids;
    for (const auto& member : members) memberPids.insert(member.pid);
    // Every process in the table is checked. If root 500 has members 500 and 501 but process 502
    // is also in group 500, the result is absent.
    for (const auto& [pid, process] : processes_)
        if (process.processGroupID == group && !memberPids.contains(pid)) return std::nullopt;
    return group;
}

} // namespace ruvo
