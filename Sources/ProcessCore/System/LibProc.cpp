/*
 * Builds per-process facts from /proc files and links through ProcFS, with names and paths decoded
 * as repaired UTF-8. bsdInfo joins /proc/<pid>/stat (parent, group, start ticks, state, command)
 * with /proc/<pid>/status (effective uid, thread-group id), and yields nothing unless both read
 * and parse. Listening ports come from one socket table per network namespace, read by netlink or
 * else from the text tables, matched against the socket inodes of a process's descriptors. The
 * one-argument listeningTCPPorts rebuilds that table on every call, so a scan over many processes
 * builds the table once and passes it in.
 */
#include "ProcessCore/System/LibProc.h"

#include "Base/Utf8.h"
#include "ProcessCore/System/ProcFS.h"

#include <algorithm>
#include <cstdio>

namespace ruvo::LibProc {

std::string cString(std::span<const char> bytes) {
    // A span with no zero byte is taken whole; "node\0xx" gives "node".
    auto end = std::find(bytes.begin(), bytes.end(), '\0');
    return Utf8::repaired(std::string_view(bytes.data(), static_cast<size_t>(end - bytes.begin())));
}

std::optional<BSDInfo> bsdInfo(int32_t pid) {
    if (pid < 1) return std::nullopt;
    char path[32];
    char statText[2048];
    char statusText[4096];
    std::snprintf(path, sizeof path, "%d/stat", pid);
    ssize_t statLength = ProcFS::readSmall(path, statText, sizeof statText);
    // An empty or failed read stops here, so no record is built from one file alone.
    if (statLength < 1) return std::nullopt;
    auto stat = ProcFS::parseStat(std::string_view(statText, static_cast<size_t>(statLength)));
    if (!stat) return std::nullopt;
    std::snprintf(path, sizeof path, "%d/status", pid);
    ssize_t statusLength = ProcFS::readSmall(path, statusText, sizeof statusText);
    if (statusLength < 1) return std::nullopt;
    auto status = ProcFS::parseStatus(std::string_view(statusText, static_cast<size_t>(statusLength)));
    // A thread id also has a folder under /proc; it is no process of its own.
    if (!status || status->second != pid) return std::nullopt;
    BSDInfo info;
    info.parentPID = stat->parentPID;
    info.processGroupID = stat->processGroupID;
    info.uid = status->first;
    // ProcFS::startDate gives the boot time plus the start ticks converted to seconds.
    info.startDate = Date{ProcFS::startDate(stat->startTicks)};
    info.isZombie = stat->isZombie();
    info.command = cString(std::span<const char>(stat->command.data(), stat->command.size()));
    return info;
}

std::vector<int32_t> userPIDs(uint32_t uid) {
    std::vector<int32_t> all;
    // A failed /proc listing gives an empty list rather than a partial one.
    if (!ProcFS::listPIDs(all)) return {};
    std::vector<int32_t> pids;
    char statText[2048];
    for (int32_t pid : all) {
        // userProcessStat matches the owner of the /proc/<pid> folder, not the status uid, and
        // leaves kernel threads out; statText is scratch space reused for every pid.
        if (ProcFS::userProcessStat(pid, uid, statText, sizeof statText)) pids.push_back(pid);
    }
    return pids;
}

std::optional<std::string> executablePath(int32_t pid) {
    if (pid < 1) return std::nullopt;
    char path[32];
    std::snprintf(path, sizeof path, "%d/exe", pid);
    auto target = ProcFS::readLink(path);
    if (!target) return std::nullopt;
    // Passing the link lets withoutDeletedMark keep a " (deleted)" suffix that is really part of
    // the file's name.
    std::string decoded = Utf8::repaired(ProcFS::withoutDeletedMark(std::move(*target), path));
    if (decoded.empty()) return std::nullopt;
    return decoded;
}

std::optional<std::string> workingDirectory(int32_t pid) {
    if (pid < 1) return std::nullopt;
    char path[32];
    std::snprintf(path, sizeof path, "%d/cwd", pid);
    auto target = ProcFS::readLink(path);
    if (!target) return std::nullopt;
    std::string decoded = Utf8::repaired(ProcFS::withoutDeletedMark(std::move(*target), path));
    if (decoded.empty()) return std::nullopt;
    return decoded;
}

ListeningSocketTable listeningSocketTable() {
    ListeningSocketTable table;
    // The netlink answer is used only when complete; a partial fill is cleared and the text tables
    // read instead, so the two sources never mix.
    if (ProcFS::listeningSocketsFromNetlink(table.portByInode)) return table;
    table.portByInode.clear();
    ProcFS::listeningSocketsFromText(table.portByInode);
    return table;
}

std::vector<uint16_t> listeningTCPPorts(int32_t pid, const ListeningSocketTable& table) {
    // An empty table returns before the descriptor folder is listed; a process whose descriptors
    // cannot be listed gives no ports.
    if (pid < 1 || table.empty()) return {};
    auto sockets = ProcFS::socketDescriptors(pid);
    if (!sockets) return {};
    std::vector<uint16_t> ports;
    for (const auto& [descriptor, inode] : *sockets) {
        auto found = table.portByInode.find(inode);
        if (found != table.portByInode.end()) ports.push_back(found->second);
    }
    // Several descriptors may listen on one port (an IPv4 and an IPv6 socket, say), so {8080,
    // 3000, 8080} becomes {3000, 8080}.
    std::sort(ports.begin(), ports.end());
    ports.erase(std::unique(ports.begin(), ports.end()), ports.end());
    return ports;
}

std::vector<uint16_t> listeningTCPPorts(int32_t pid) {
    if (pid < 1) return {};
    return listeningTCPPorts(pid, listeningSocketTable());
}

} // namespace ruvo::LibProc
