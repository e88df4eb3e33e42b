#include "ProcessCore/System/ProcessScanner.h"

#include "ProcessCore/Model/PathTail.h"
#include "ProcessCore/System/LibProc.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

namespace ruvo {

namespace {

constexpr size_t fallbackArgumentsSize = 1 << 20;

size_t argumentsBufferSize() {
    long maximum = sysconf(_SC_ARG_MAX);
    return maximum < 1 ? fallbackArgumentsSize : static_cast<size_t>(maximum);
}

constexpr uint32_t exitingFlag = 0x00000004; // PF_EXITING

// Whether the process that started at `startTicks` has ended or is ending: its reads then come
// back empty because it is leaving, not because they are refused.
bool hasLeft(int32_t pid, uid_t uid, uint64_t startTicks) {
    char text[2048];
    auto now = ProcFS::userProcessStat(pid, uid, text, sizeof text);
    return !now || now->isZombie() || now->startTicks != startTicks || (now->flags & exitingFlag) != 0;
}

// A quarter of the descriptors this process may open, at most 4096: the rest stay for the program.
size_t statFileBudget() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return 256;
    return static_cast<size_t>(std::min<rlim_t>(limit.rlim_cur / 4, 4096));
}

ssize_t readFrom(int file, char* buffer, size_t capacity) {
    ssize_t n;
    do {
        n = pread(file, buffer, capacity, 0);
    } while (n < 0 && errno == EINTR);
    return n;
}

void sortPorts(std::vector<uint16_t>& ports) {
    std::sort(ports.begin(), ports.end());
    ports.erase(std::unique(ports.begin(), ports.end()), ports.end());
}

} // namespace

ProcessScanner::ProcessScanner() : ProcessScanner([] { return Date::now(); }) {}

ProcessScanner::ProcessScanner(std::function<Date()> now)
    : uid_(getuid()), ownPID_(getpid()), argumentsBuffer_(argumentsBufferSize(), 0), now_(std::move(now)),
      statFileBudget_(statFileBudget()) {}

ssize_t ProcessScanner::readStat(const ProcFS::ProcessFolder& folder, char* buffer, size_t capacity) {
    if (auto held = statFiles_.find(folder.pid); held != statFiles_.end()) {
        // A file opened in another folder of this pid belongs to a process that has ended.
        if (held->second.inode == folder.inode) {
            ssize_t length = readFrom(held->second.file.get(), buffer, capacity);
            if (length > 0) return length;
        }
        statFiles_.erase(held);
    }
    char path[32];
    std::snprintf(path, sizeof path, "%d/stat", folder.pid);
    UniqueFd file(openat(ProcFS::root(), path, O_RDONLY | O_CLOEXEC));
    if (!file) return -1;
    ssize_t length = readFrom(file.get(), buffer, capacity);
    if (length > 0 && statFiles_.size() < statFileBudget_)
        statFiles_.emplace(folder.pid, StatFile{folder.inode, std::move(file)});
    return length;
}

std::optional<ProcArgs> ProcessScanner::readArguments(int32_t pid) {
    // Linux keeps the argument vector and the environment in two files and has no copy of the
    // executable path as given to exec, so the block's path stays empty.
    char path[32];
    size_t length = 0;
    std::snprintf(path, sizeof path, "%d/cmdline", pid);
    if (!ProcFS::readInto(path, argumentsBuffer_, length, argumentsBuffer_.size())) return std::nullopt;
    ProcArgs block;
    block.arguments = ProcArgs::argumentsFromCommandLine(std::span<const char>(argumentsBuffer_.data(), length));
    std::snprintf(path, sizeof path, "%d/environ", pid);
    if (ProcFS::readInto(path, argumentsBuffer_, length, argumentsBuffer_.size()))
        block.environment =
            ProcArgs::environmentFrom(std::span<const char>(argumentsBuffer_.data(), length), &retainedEnvironmentKeys);
    return block;
}

ProcessScanner::CachedIdentity ProcessScanner::readIdentity(int32_t pid, Date startDate, const std::string& command) {
    auto block = readArguments(pid);
    CachedIdentity identity;
    identity.startDate = startDate;
    identity.command = command;
    if (auto path = LibProc::executablePath(pid)) {
        identity.executablePath = std::move(*path);
    } else if (block) {
        identity.executablePath = block->executablePath;
    }
    if (block) {
        identity.arguments = std::move(block->arguments);
        identity.environment = std::move(block->environment);
    }
    identity.argumentsRead = !identity.arguments.empty();
    if (identity.arguments.empty()) identity.arguments.push_back(pathTail(identity.executablePath));
    return identity;
}

std::vector<uint16_t> ProcessScanner::readAllDescriptors(int32_t pid, Date startDate, std::optional<uint64_t> count,
                                                         const LibProc::ListeningSocketTable& table,
                                                         std::unordered_set<uint64_t>& owned) {
    int refused = -1;
    auto sockets = ProcFS::socketDescriptors(pid, &refused);
    if (!sockets) {
        if (refused < 0) {
            descriptors_.erase(pid);
        } else {
            // Remembered, so that the next scans ask that one link instead of listing the folder.
            descriptors_.insert_or_assign(pid, DescriptorRecord{startDate, count.value_or(0), {}, refused});
        }
        return {};
    }
    std::vector<uint16_t> ports;
    for (const auto& [descriptor, inode] : *sockets) {
        auto found = table.portByInode.find(inode);
        if (found == table.portByInode.end()) continue;
        ports.push_back(found->second);
        owned.insert(inode);
    }
    descriptors_.insert_or_assign(pid,
                                  DescriptorRecord{startDate, count.value_or(0), std::move(*sockets), std::nullopt});
    sortPorts(ports);
    return ports;
}

std::optional<uint64_t> ProcessScanner::descriptorCount(int32_t pid) {
    char path[32];
    std::snprintf(path, sizeof path, "%d/fd", pid);
    // On current kernels the size of the folder is the number of open descriptors.
    return ProcFS::size(path);
}

std::vector<uint16_t> ProcessScanner::listeningPorts(int32_t pid, Date startDate, std::optional<uint64_t> count,
                                                     const LibProc::ListeningSocketTable& table,
                                                     std::unordered_set<uint64_t>& owned, bool& complete) {
    auto record = descriptors_.find(pid);
    const bool sameCount = record != descriptors_.end() && record->second.startDate == startDate && count &&
                           *count > 0 && *count == record->second.count;
    if (sameCount && record->second.refused) {
        // Still not ours to read: the full read would tell nothing more.
        if (ProcFS::descriptorRefused(pid, *record->second.refused)) {
            complete = true;
            return {};
        }
    } else if (sameCount) {
        // As many descriptors as at the last full read: check only the sockets that listen now.
        // A listener this process opened since then is owned by nobody known, and the scan reads
        // the remaining folders in full for it.
        std::vector<uint16_t> ports;
        bool unchanged = true;
        for (const auto& [descriptor, inode] : record->second.sockets) {
            auto found = table.portByInode.find(inode);
            if (found == table.portByInode.end()) continue;
            if (ProcFS::socketInode(pid, descriptor) != inode) {
                unchanged = false;
                break;
            }
            ports.push_back(found->second);
        }
        if (unchanged) {
            for (const auto& [descriptor, inode] : record->second.sockets)
                if (table.portByInode.contains(inode)) owned.insert(inode);
            complete = false;
            sortPorts(ports);
            return ports;
        }
    }
    complete = true;
    return readAllDescriptors(pid, startDate, count, table, owned);
}

std::vector<RawProcess> ProcessScanner::scan() {
    const Date scanTime = now_();
    if (!processFolder_) processFolder_.reset(openat(ProcFS::root(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!processFolder_ || !ProcFS::listProcessFolders(processFolder_.get(), folders_)) {
        processFolder_.reset();
        cache_.clear();
        descriptors_.clear();
        unownedListeners_.clear();
        kinds_.clear();
        statFiles_.clear();
        return {};
    }
    const auto table = LibProc::listeningSocketTable();
    if (table.empty()) {
        descriptors_.clear();
        unownedListeners_.clear();
    }

    std::unordered_set<int32_t> accepted;
    accepted.reserve(folders_.size());
    std::vector<RawProcess> result;
    result.reserve(folders_.size());
    ++scanNumber_;
    // Per result: whether its descriptor folder was read in full, and its descriptor count then.
    std::vector<bool> complete;
    std::vector<std::optional<uint64_t>> counts;
    std::unordered_set<uint64_t> owned;
    char statText[2048];

    for (const auto& folder : folders_) {
        const int32_t pid = folder.pid;
        if (pid == ownPID_) continue;
        // The same folder holds the same process, which never turns into a kernel thread or back.
        auto kind = kinds_.find(pid);
        if (kind != kinds_.end() && kind->second.inode != folder.inode) {
            kinds_.erase(kind);
            kind = kinds_.end();
        }
        if (kind != kinds_.end()) kind->second.lastScan = scanNumber_;
        if (kind != kinds_.end() && kind->second.kernelThread) continue;
        if (!ProcFS::ownedBy(pid, uid_)) {
            // Another user's process may become ours; a kernel thread, met once, is passed over unread.
            if (kind == kinds_.end()) {
                char path[32];
                std::snprintf(path, sizeof path, "%d/stat", pid);
                ssize_t length = ProcFS::readSmall(path, statText, sizeof statText);
                auto stat = length > 0 ? ProcFS::parseStat(std::string_view(statText, static_cast<size_t>(length)))
                                       : std::nullopt;
                if (stat) kinds_.emplace(pid, FolderKind{folder.inode, ProcFS::isKernelThread(*stat), scanNumber_});
            }
            continue;
        }
        ssize_t statLength = readStat(folder, statText, sizeof statText);
        if (statLength < 1) continue;
        auto stat = ProcFS::parseStat(std::string_view(statText, static_cast<size_t>(statLength)));
        if (!stat) continue;
        if (kind == kinds_.end())
            kinds_.emplace(pid, FolderKind{folder.inode, ProcFS::isKernelThread(*stat), scanNumber_});
        if (ProcFS::isKernelThread(*stat)) continue;
        if (stat->isZombie()) continue;
        accepted.insert(pid);
        const Date startDate{ProcFS::startDate(stat->startTicks)};
        const std::string command = LibProc::cString(std::span<const char>(stat->command.data(), stat->command.size()));

        const CachedIdentity* identity = nullptr;
        CachedIdentity fresh;
        auto cached = cache_.find(pid);
        if (cached != cache_.end() && cached->second.startDate == startDate && cached->second.command == command) {
            identity = &cached->second;
        } else {
            fresh = readIdentity(pid, startDate, command);
            if ((!fresh.argumentsRead || fresh.executablePath.empty()) && hasLeft(pid, uid_, stat->startTicks)) {
                accepted.erase(pid);
                continue;
            }
            // An identity read while an exec was still setting up the new image is read again
            // next time rather than kept for the life of the process.
            if (scanTime.since(startDate) >= settleInterval && fresh.argumentsRead) {
                identity = &cache_.insert_or_assign(pid, std::move(fresh)).first->second;
            } else {
                identity = &fresh;
            }
        }

        auto workingDirectory = LibProc::workingDirectory(pid);
        bool readInFull = true;
        std::optional<uint64_t> count;
        std::vector<uint16_t> ports;
        if (!table.empty()) {
            count = descriptorCount(pid);
            ports = listeningPorts(pid, startDate, count, table, owned, readInFull);
        }
        result.emplace_back(pid, stat->parentPID, stat->processGroupID, identity->executablePath, identity->arguments,
                            identity->environment, std::move(workingDirectory), startDate, std::move(ports));
        complete.push_back(readInFull);
        counts.push_back(count);
    }

    std::erase_if(cache_, [&](const auto& entry) { return !accepted.contains(entry.first); });
    std::erase_if(descriptors_, [&](const auto& entry) { return !accepted.contains(entry.first); });
    std::erase_if(statFiles_, [&](const auto& entry) { return !accepted.contains(entry.first); });
    std::erase_if(kinds_, [&](const auto& entry) { return entry.second.lastScan != scanNumber_; });

    if (!table.empty()) {
        bool newListener = false;
        for (const auto& [inode, port] : table.portByInode)
            if (!owned.contains(inode) && !unownedListeners_.contains(inode)) newListener = true;
        if (newListener) {
            // Someone opened a listener since the last scan: read every folder not yet read in full.
            for (size_t i = 0; i < result.size(); ++i) {
                if (complete[i]) continue;
                auto& process = result[i];
                process.listeningPorts = readAllDescriptors(process.pid, process.startDate, counts[i], table, owned);
            }
        }
        unownedListeners_.clear();
        for (const auto& [inode, port] : table.portByInode)
            if (!owned.contains(inode)) unownedListeners_.insert(inode);
    }
    return result;
}

} // namespace ruvo
