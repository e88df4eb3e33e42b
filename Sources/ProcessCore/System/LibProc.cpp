#include "ProcessCore/System/LibProc.h"

#include "ProcessCore/System/ProcFS.h"

#include <algorithm>
#include <cstdio>

namespace ruvo::LibProc {

namespace {

constexpr std::string_view replacementCharacter = "\xEF\xBF\xBD";

bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Number of bytes of a well-formed sequence starting at `lead`, and the allowed range of the
// second byte; 0 for a byte that never starts one.
struct Lead {
    int length;
    unsigned char low;
    unsigned char high;
};

Lead leadOf(unsigned char byte) {
    if (byte < 0x80) return {1, 0, 0};
    if (byte >= 0xC2 && byte <= 0xDF) return {2, 0x80, 0xBF};
    if (byte == 0xE0) return {3, 0xA0, 0xBF};
    if (byte == 0xED) return {3, 0x80, 0x9F};
    if (byte >= 0xE1 && byte <= 0xEF) return {3, 0x80, 0xBF};
    if (byte == 0xF0) return {4, 0x90, 0xBF};
    if (byte >= 0xF1 && byte <= 0xF3) return {4, 0x80, 0xBF};
    if (byte == 0xF4) return {4, 0x80, 0x8F};
    return {0, 0, 0};
}

} // namespace

std::string decodeUTF8(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    size_t i = 0;
    while (i < bytes.size()) {
        auto byte = static_cast<unsigned char>(bytes[i]);
        if (byte < 0x80) {
            text.push_back(static_cast<char>(byte));
            ++i;
            continue;
        }
        Lead lead = leadOf(byte);
        if (lead.length == 0) {
            text.append(replacementCharacter);
            ++i;
            continue;
        }
        // Accept the longest valid prefix; a broken sequence becomes one replacement character
        // and decoding goes on at the byte that broke it.
        size_t taken = 1;
        bool complete = true;
        for (int k = 1; k < lead.length; ++k) {
            if (i + taken >= bytes.size()) {
                complete = false;
                break;
            }
            auto next = static_cast<unsigned char>(bytes[i + taken]);
            bool fits = k == 1 ? (next >= lead.low && next <= lead.high) : isContinuation(next);
            if (!fits) {
                complete = false;
                break;
            }
            ++taken;
        }
        if (complete) {
            text.append(bytes.substr(i, taken));
        } else {
            text.append(replacementCharacter);
        }
        i += taken;
    }
    return text;
}

std::string cString(std::span<const char> bytes) {
    auto end = std::find(bytes.begin(), bytes.end(), '\0');
    return decodeUTF8(std::string_view(bytes.data(), static_cast<size_t>(end - bytes.begin())));
}

std::optional<BSDInfo> bsdInfo(int32_t pid) {
    if (pid < 1) return std::nullopt;
    char path[32];
    char statText[2048];
    char statusText[4096];
    std::snprintf(path, sizeof path, "%d/stat", pid);
    ssize_t statLength = ProcFS::readSmall(path, statText, sizeof statText);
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
    info.startDate = Date{ProcFS::startDate(stat->startTicks)};
    info.isZombie = stat->isZombie();
    info.command = cString(std::span<const char>(stat->command.data(), stat->command.size()));
    return info;
}

std::vector<int32_t> userPIDs(uint32_t uid) {
    std::vector<int32_t> all;
    if (!ProcFS::listPIDs(all)) return {};
    std::vector<int32_t> pids;
    char statText[2048];
    for (int32_t pid : all) {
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
    std::string decoded = decodeUTF8(ProcFS::withoutDeletedMark(std::move(*target), path));
    if (decoded.empty()) return std::nullopt;
    return decoded;
}

std::optional<std::string> workingDirectory(int32_t pid) {
    if (pid < 1) return std::nullopt;
    char path[32];
    std::snprintf(path, sizeof path, "%d/cwd", pid);
    auto target = ProcFS::readLink(path);
    if (!target) return std::nullopt;
    std::string decoded = decodeUTF8(ProcFS::withoutDeletedMark(std::move(*target), path));
    if (decoded.empty()) return std::nullopt;
    return decoded;
}

ListeningSocketTable listeningSocketTable() {
    ListeningSocketTable table;
    if (ProcFS::listeningSocketsFromNetlink(table.portByInode)) return table;
    table.portByInode.clear();
    ProcFS::listeningSocketsFromText(table.portByInode);
    return table;
}

std::vector<uint16_t> listeningTCPPorts(int32_t pid, const ListeningSocketTable& table) {
    if (pid < 1 || table.empty()) return {};
    auto sockets = ProcFS::socketDescriptors(pid);
    if (!sockets) return {};
    std::vector<uint16_t> ports;
    for (const auto& [descriptor, inode] : *sockets) {
        auto found = table.portByInode.find(inode);
        if (found != table.portByInode.end()) ports.push_back(found->second);
    }
    std::sort(ports.begin(), ports.end());
    ports.erase(std::unique(ports.begin(), ports.end()), ports.end());
    return ports;
}

std::vector<uint16_t> listeningTCPPorts(int32_t pid) {
    if (pid < 1) return {};
    return listeningTCPPorts(pid, listeningSocketTable());
}

} // namespace ruvo::LibProc
