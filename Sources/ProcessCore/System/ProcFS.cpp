/*
 * Low-level readers of /proc, all opened relative to one directory descriptor that is kept for the
 * life of the process, with parsers for stat, status, descriptor links and the TCP tables. Clock
 * ticks, page size and boot time are worked out once on first use and cached. Reads retry on EINTR
 * and report failure as absent or false rather than partly filled, except that readInto stops
 * without error at its limit. Listening sockets come from a sock_diag netlink dump of IPv4 and
 * IPv6 TCP listeners, or from parsing net/tcp and net/tcp6.
 */
#include "ProcessCore/System/ProcFS.h"

#include "Base/FileIO.h"
#include "Base/UniqueFd.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <limits>

namespace ruvo {

namespace {

constexpr uint32_t kernelThreadFlag = 0x00200000; // PF_KTHREAD
// Used both as the state value a listener reports and as the bit index in the netlink state mask.
constexpr unsigned tcpListen = 10;
// Compared as text with the state column of the net/tcp tables, so the match must be exact.
constexpr std::string_view listeningState = "0A";

template <typename T>
bool parseNumber(std::string_view text, T& value) {
    // The whole text must be one number: "12x", "" and values out of range for T all fail.
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

// Splits off the next space-separated field of `rest`.
std::string_view nextField(std::string_view& rest) {
    // Only spaces separate fields; when nothing but spaces is left, the rest is emptied and an
    // empty field returned, so "  5 7" yields "5" and then "7".
    size_t start = rest.find_first_not_of(' ');
    if (start == std::string_view::npos) {
        rest = {};
        return {};
    }
    rest.remove_prefix(start);
    size_t end = rest.find(' ');
    std::string_view field = rest.substr(0, end);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end);
    return field;
}

double seconds(const timespec& time) {
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_nsec) / 1e9;
}

// The real-time clock less the time since boot, to the microsecond: /proc/stat's btime drops the
// fraction, which would make every start date early by it. The tightest of a few readings wins, so a
// preemption between the clock reads does not skew it.
double readBootTime() {
    // If the first set of clock reads fails, best stays 0, so start dates come out as seconds
    // since boot.
    double best = 0;
    double bestSpread = std::numeric_limits<double>::infinity();
    for (int attempt = 0; attempt < 5; ++attempt) {
        timespec before{}, sinceBoot{}, after{};
        if (clock_gettime(CLOCK_REALTIME, &before) != 0 || clock_gettime(CLOCK_BOOTTIME, &sinceBoot) != 0 ||
            clock_gettime(CLOCK_REALTIME, &after) != 0)
            break;
        // The midpoint of the two real-time reads less the boot clock; with reads at 1000.00001
        // and 1000.00003 and 200 s since boot, boot time is 800.00002.
        double spread = seconds(after) - seconds(before);
        if (spread < bestSpread) {
            bestSpread = spread;
            best = (seconds(before) + seconds(after)) / 2 - seconds(sinceBoot);
        }
    }
    return best;
}

} // namespace

int ProcFS::root() {
    static const UniqueFd fd(open("/proc", O_PATH | O_DIRECTORY | O_CLOEXEC));
    return fd.get();
}

long ProcFS::clockTicksPerSecond() {
    // Falls back to 100 ticks per second when sysconf reports nothing usable.
    static const long ticks = [] {
        long value = sysconf(_SC_CLK_TCK);
        return value > 0 ? value : 100;
    }();
    return ticks;
}

uint64_t ProcFS::pageSize() {
    static const uint64_t size = [] {
        long value = sysconf(_SC_PAGESIZE);
        return value > 0 ? static_cast<uint64_t>(value) : uint64_t{4096};
    }();
    return size;
}

double ProcFS::bootTime() {
    static const double seconds = readBootTime();
    return seconds;
}

double ProcFS::startDate(uint64_t startTicks) {
    // Example: 100 ticks per second and startTicks 12345 give 123 + 0.45 s after boot.
    auto ticks = static_cast<uint64_t>(clockTicksPerSecond());
    // Whole seconds and the remainder apart, so large tick counts keep their precision.
    return bootTime() + static_cast<double>(startTicks / ticks) +
           static_cast<double>(startTicks % ticks) / static_cast<double>(ticks);
}

ssize_t ProcFS::readSmall(const char* path, char* buffer, size_t capacity) {
    // One read only, so text beyond `capacity` is dropped; returns the byte count, 0 for an empty
    // file, or -1 when the open or the read fails.
    UniqueFd fd(openat(root(), path, O_RDONLY | O_CLOEXEC));
    if (!fd) return -1;
    ssize_t n;
    do {
        n = read(fd.get(), buffer, capacity);
    } while (n < 0 && errno == EINTR);
    return n;
}

bool ProcFS::readInto(const char* path, std::vector<char>& buffer, size_t& length, size_t limit) {
    length = 0;
    UniqueFd fd(openat(root(), path, O_RDONLY | O_CLOEXEC));
    if (!fd) return false;
    // The buffer starts at 4096 bytes (or `limit` if smaller) and doubles each time it fills,
    // capped at `limit`; with limit 10000 it grows 4096, 8192, 10000.
    if (buffer.size() < 4096 && limit > buffer.size()) buffer.resize(std::min<size_t>(4096, limit));
    while (true) {
        if (length == buffer.size()) {
            // A full buffer at the limit ends the read with success, so the text is cut at `limit`
            // bytes, not rejected.
            if (buffer.size() >= limit) break;
            buffer.resize(std::min(limit, buffer.size() * 2));
        }
        ssize_t n = read(fd.get(), buffer.data() + length, buffer.size() - length);
        if (n < 0) {
            if (errno == EINTR) continue;
            // A read error throws away what was already read.
            length = 0;
            return false;
        }
        if (n == 0) break;
        length += static_cast<size_t>(n);
    }
    return true;
}

std::optional<std::string> ProcFS::readLink(const char* path) {
    char buffer[PATH_MAX];
    // readlinkat does not add a zero byte; n is the target's length, and an empty or failed read
    // yields nothing.
    ssize_t n = readlinkat(root(), path, buffer, sizeof buffer);
    if (n < 1) return std::nullopt;
    return std::string(buffer, static_cast<size_t>(n));
}

std::optional<uid_t> ProcFS::owner(const char* path) {
    struct stat info {};
    // AT_SYMLINK_NOFOLLOW gives the owner of the entry itself, not of what it points to.
    if (fstatat(root(), path, &info, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
    return info.st_uid;
}

std::optional<uint64_t> ProcFS::size(const char* path) {
    struct stat info {};
    // Flags 0 follow a symlink, so the size is that of its target.
    if (fstatat(root(), path, &info, 0) != 0) return std::nullopt;
    return static_cast<uint64_t>(info.st_size);
}

bool ProcFS::listPIDs(std::vector<int32_t>& pids) {
    pids.clear();
    // root() is opened with O_PATH, which cannot be listed, so "." is reopened for reading.
    UniqueFd folder(openat(root(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder) return false;
    std::vector<ProcessFolder> folders;
    if (!listProcessFolders(folder.get(), folders)) return false;
    pids.reserve(folders.size());
    for (const auto& entry : folders) pids.push_back(entry.pid);
    return true;
}

bool ProcFS::listProcessFolders(int directory, std::vector<ProcessFolder>& folders) {
    folders.clear();
    // Rewinding lets the same directory descriptor be listed again on every call.
    if (lseek(directory, 0, SEEK_SET) != 0) return false;
    alignas(dirent64) char entries[16384];
    while (true) {
        long n = syscall(SYS_getdents64, directory, entries, sizeof entries);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) break;
        for (long offset = 0; offset < n;) {
            auto* entry = reinterpret_cast<dirent64*>(entries + offset);
            offset += entry->d_reclen;
            int32_t pid = 0;
            // Only names that start with 1-9 and are all digits count, which leaves out entries
            // such as "self" and names with a leading zero.
            if (entry->d_name[0] >= '1' && entry->d_name[0] <= '9' && parseNumber(std::string_view(entry->d_name), pid))
                folders.push_back(ProcessFolder{pid, entry->d_ino});
        }
    }
    return true;
}

bool ProcFS::ownedBy(int32_t pid, uid_t uid) {
    char path[32];
    std::snprintf(path, sizeof path, "%d", pid);
    auto folderOwner = owner(path);
    return folderOwner && *folderOwner == uid;
}

std::optional<ProcFS::Stat> ProcFS::userProcessStat(int32_t pid, uid_t uid, char* buffer, size_t capacity) {
    if (!ownedBy(pid, uid)) return std::nullopt;
    char path[32];
    std::snprintf(path, sizeof path, "%d/stat", pid);
    ssize_t length = readSmall(path, buffer, capacity);
    if (length < 1) return std::nullopt;
    auto stat = parseStat(std::string_view(buffer, static_cast<size_t>(length)));
    // An unreadable or unparsable stat, or a kernel thread, gives nothing even when the owner
    // matched.
    if (!stat || isKernelThread(*stat)) return std::nullopt;
    return stat;
}

std::optional<ProcFS::Stat> ProcFS::parseStat(std::string_view text) {
    // The command name may hold spaces and parentheses: it ends at the last ")".
    size_t open = text.find('(');
    // Taking the first "(" and the last ")" keeps odd names whole: "42 (a) b) S 1 ..." has command
    // "a) b".
    size_t close = text.rfind(')');
    if (open == std::string_view::npos || close == std::string_view::npos || close < open) return std::nullopt;
    Stat stat;
    stat.command = text.substr(open + 1, close - open - 1);
    std::string_view rest = text.substr(close + 1);
    // Fields from the state (third) on; starttime is the 22nd field.
    std::string_view fields[20];
    // Twenty fields must follow the ")"; index i holds stat field i+3, so [1] parent, [2] group,
    // [6] flags, [11] and [12] user and system ticks, [19] start ticks.
    for (auto& field : fields) {
        field = nextField(rest);
        if (field.empty()) return std::nullopt;
    }
    if (fields[0].size() != 1) return std::nullopt;
    stat.state = fields[0][0];
    if (!parseNumber(fields[1], stat.parentPID) || !parseNumber(fields[2], stat.processGroupID) ||
        !parseNumber(fields[6], stat.flags) || !parseNumber(fields[11], stat.userTicks) ||
        !parseNumber(fields[12], stat.systemTicks) || !parseNumber(fields[19], stat.startTicks))
        return std::nullopt;
    return stat;
}

std::optional<std::pair<uid_t, int32_t>> ProcFS::parseStatus(std::string_view text) {
    // Tab-separated values after "Key:".
    auto fieldsOf = [&](std::string_view key) -> std::optional<std::string_view> {
        // The key must start the text or follow a newline, so one key cannot match inside a longer
        // key that ends with the same letters.
        size_t at = text.starts_with(key) ? 0 : text.find("\n" + std::string(key));
        if (at == std::string_view::npos) return std::nullopt;
        std::string_view line = text.substr(at + (at == 0 ? 0 : 1) + key.size());
        return line.substr(0, line.find('\n'));
    };
    auto nextValue = [](std::string_view& rest) {
        size_t start = rest.find_first_not_of(" \t");
        if (start == std::string_view::npos) return std::string_view{};
        rest.remove_prefix(start);
        size_t end = rest.find_first_of(" \t");
        std::string_view value = rest.substr(0, end);
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end);
        return value;
    };
    auto uids = fieldsOf("Uid:");
    auto tgidField = fieldsOf("Tgid:");
    if (!uids || !tgidField) return std::nullopt;
    // Real, effective, saved and file-system ids: the effective one is second.
    std::string_view rest = *uids;
    // The real uid is skipped; the effective uid is read next.
    nextValue(rest);
    uid_t uid = 0;
    if (!parseNumber(nextValue(rest), uid)) return std::nullopt;
    rest = *tgidField;
    int32_t tgid = 0;
    // The caller compares this thread-group id with the pid to reject thread folders.
    if (!parseNumber(nextValue(rest), tgid)) return std::nullopt;
    return std::pair{uid, tgid};
}

bool ProcFS::isKernelThread(const Stat& stat) {
    // Only the flag: inside a PID namespace (a container) the process numbered 2 is an ordinary one.
    return (stat.flags & kernelThreadFlag) != 0;
}

std::optional<uint64_t> ProcFS::parseSocketLink(std::string_view target) {
    constexpr std::string_view prefix = "socket:[";
    // "socket:[12345]" gives 12345; any other target, such as "pipe:[7]", or a non-numeric inode
    // gives nothing.
    if (!target.starts_with(prefix) || !target.ends_with(']')) return std::nullopt;
    uint64_t inode = 0;
    if (!parseNumber(target.substr(prefix.size(), target.size() - prefix.size() - 1), inode)) return std::nullopt;
    return inode;
}

std::optional<std::vector<ProcFS::SocketDescriptor>> ProcFS::socketDescriptors(int32_t pid, int* refused) {
    char path[32];
    std::snprintf(path, sizeof path, "%d/fd", pid);
    UniqueFd folder(openat(root(), path, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder) return std::nullopt;
    std::vector<SocketDescriptor> sockets;
    alignas(dirent64) char entries[8192];
    char target[64];
    while (true) {
        long n = syscall(SYS_getdents64, folder.get(), entries, sizeof entries);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::nullopt;
        if (n == 0) break;
        for (long offset = 0; offset < n;) {
            auto* entry = reinterpret_cast<dirent64*>(entries + offset);
            offset += entry->d_reclen;
            const char* name = entry->d_name;
            // Skips "." and ".."; descriptor names are digits only.
            if (name[0] < '0' || name[0] > '9') continue;
            // Socket links are short ("socket:[n]"); anything longer is a file path.
            ssize_t length = readlinkat(folder.get(), name, target, sizeof target);
            // Listing is allowed but reading is not: no descriptor will tell more.
            if (length < 0 && (errno == EACCES || errno == EPERM)) {
                // When asked, `refused` receives the descriptor whose link could not be read.
                if (refused) parseNumber(std::string_view(name), *refused);
                return std::nullopt;
            }
            // Shorter links cannot be socket links, and a link that fills the whole buffer may
            // have been cut, so both are skipped, as is anything not starting with 's'.
            if (length < 9 || length == static_cast<ssize_t>(sizeof target) || target[0] != 's') continue;
            auto inode = parseSocketLink(std::string_view(target, static_cast<size_t>(length)));
            if (!inode) continue;
            int descriptor = 0;
            if (!parseNumber(std::string_view(name), descriptor)) continue;
            sockets.emplace_back(descriptor, *inode);
        }
    }
    return sockets;
}

std::optional<std::string> ProcFS::controlGroup(int32_t pid) {
    char path[32];
    std::snprintf(path, sizeof path, "%d/cgroup", pid);
    std::vector<char> buffer;
    size_t length = 0;
    // The text is cut at controlGroupLimit bytes; a failed open or read gives nothing.
    if (!readInto(path, buffer, length, controlGroupLimit)) return std::nullopt;
    return std::string(buffer.data(), length);
}

std::optional<uint64_t> ProcFS::socketInode(int32_t pid, int descriptor) {
    char path[48];
    std::snprintf(path, sizeof path, "%d/fd/%d", pid, descriptor);
    char target[64];
    ssize_t length = readlinkat(root(), path, target, sizeof target);
    // Same length rule as in socketDescriptors: an empty or buffer-filling link gives nothing.
    if (length < 1 || length == static_cast<ssize_t>(sizeof target)) return std::nullopt;
    return parseSocketLink(std::string_view(target, static_cast<size_t>(length)));
}

bool ProcFS::descriptorRefused(int32_t pid, int descriptor) {
    char path[48];
    std::snprintf(path, sizeof path, "%d/fd/%d", pid, descriptor);
    char target[64];
    // True only for a permission error; a descriptor that has since closed reads as not refused.
    return readlinkat(root(), path, target, sizeof target) < 0 && (errno == EACCES || errno == EPERM);
}

bool ProcFS::listeningSocketsFromNetlink(ListenerMap& listeners) {
    UniqueFd fd(socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG));
    if (!fd) return false;
    // Any failed send or receive, or an error message, makes the whole result false, and
    // listeningSocketTable then discards what was filled.
    bool complete = true;
    alignas(nlmsghdr) char answer[32768];
    // One dump per family on the same socket; each dump is read until its NLMSG_DONE before the
    // next request goes out.
    for (int family : {AF_INET, AF_INET6}) {
        struct {
            nlmsghdr header;
            inet_diag_req_v2 request;
        } message{};
        message.header.nlmsg_len = sizeof message;
        message.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
        message.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
        message.request.sdiag_family = static_cast<uint8_t>(family);
        message.request.sdiag_protocol = IPPROTO_TCP;
        // idiag_states is a bitmask of TCP states; only the listening bit is set.
        message.request.idiag_states = 1u << tcpListen;
        sockaddr_nl kernel{};
        kernel.nl_family = AF_NETLINK;
        if (sendto(fd.get(), &message, sizeof message, 0, reinterpret_cast<sockaddr*>(&kernel), sizeof kernel) < 0) {
            complete = false;
            break;
        }
        bool done = false;
        while (complete && !done) {
            // Each datagram may hold several messages, walked with NLMSG_OK and NLMSG_NEXT until
            // the dump is done.
            ssize_t n = recv(fd.get(), answer, sizeof answer, 0);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                complete = false;
                break;
            }
            auto length = static_cast<unsigned>(n);
            for (auto* header = reinterpret_cast<nlmsghdr*>(answer); NLMSG_OK(header, length);
                 header = NLMSG_NEXT(header, length)) {
                if (header->nlmsg_type == NLMSG_DONE) {
                    done = true;
                    break;
                }
                if (header->nlmsg_type == NLMSG_ERROR) {
                    complete = false;
                    break;
                }
                // Messages too short to hold an inet_diag_msg are skipped rather than read past
                // their end.
                if (header->nlmsg_len < NLMSG_LENGTH(sizeof(inet_diag_msg))) continue;
                const auto* socketInfo = static_cast<const inet_diag_msg*>(NLMSG_DATA(header));
                uint16_t port = ntohs(socketInfo->id.idiag_sport);
                // The port arrives in network byte order; sockets on port 0 or with inode 0 are
                // left out.
                if (socketInfo->idiag_state != tcpListen || port == 0 || socketInfo->idiag_inode == 0) continue;
                listeners[socketInfo->idiag_inode] = port;
            }
        }
        if (!complete) break;
    }
    return complete;
}

void ProcFS::listeningSocketsFromText(ListenerMap& listeners) {
    // Every read call walks the connection tables again, so read in large chunks.
    std::vector<char> buffer(size_t{1} << 18);
    for (const char* path : {"net/tcp", "net/tcp6"}) {
        size_t length = 0;
        // Each table may reach 1 GiB; a table that cannot be read is skipped while the other is
        // still parsed.
        if (readInto(path, buffer, length, size_t{1} << 30))
            addListeningRows(std::string_view(buffer.data(), length), listeners);
    }
}

void ProcFS::addListeningRows(std::string_view text, ListenerMap& listeners) {
    // "sl local_address rem_address st tx:rx tr:when retrnsmt uid timeout inode ..." after a header.
    size_t lineEnd = text.find('\n');
    while (lineEnd != std::string_view::npos) {
        text.remove_prefix(lineEnd + 1);
        lineEnd = text.find('\n');
        std::string_view line = text.substr(0, lineEnd);
        std::string_view fields[10];
        size_t count = 0;
        while (count < 10) {
            std::string_view field = nextField(line);
            if (field.empty()) break;
            fields[count++] = field;
        }
        // Rows need at least ten fields: [1] local address, [3] state, [9] inode.
        if (count < 10 || fields[3] != listeningState) continue;
        std::string_view local = fields[1];
        // The port follows the last colon, in hexadecimal: "00000000:0BB8" is port 3000.
        size_t colon = local.rfind(':');
        if (colon == std::string_view::npos) continue;
        std::string_view portText = local.substr(colon + 1);
        unsigned port = 0;
        uint64_t inode = 0;
        auto portParsed = std::from_chars(portText.data(), portText.data() + portText.size(), port, 16);
        if (portParsed.ec != std::errc() || portParsed.ptr != portText.data() + portText.size()) continue;
        // A port of 0 or above 65535, or a missing or zero inode, drops the row.
        if (!parseNumber(fields[9], inode) || port == 0 || port > 0xFFFF || inode == 0) continue;
        listeners[inode] = static_cast<uint16_t>(port);
    }
}

std::string ProcFS::withoutDeletedMark(std::string path) {
    constexpr std::string_view mark = " (deleted)";
    // Cuts the mark unconditionally; the overload below first checks whether the mark belongs to
    // the name.
    if (std::string_view(path).ends_with(mark)) path.resize(path.size() - mark.size());
    return path;
}

std::string ProcFS::withoutDeletedMark(std::string target, const char* link) {
    if (!std::string_view(target).ends_with(" (deleted)")) return target;
    struct stat linked {};
    struct stat named {};
    // fstatat follows the /proc link to the open file; if the marked path names that same file,
    // the suffix is part of its real name and is kept, otherwise the mark is the kernel's and is
    // cut, so "/tmp/app (deleted)" for a removed binary becomes "/tmp/app".
    if (fstatat(root(), link, &linked, 0) == 0 && ::stat(target.c_str(), &named) == 0 &&
        linked.st_dev == named.st_dev && linked.st_ino == named.st_ino)
        return target;
    return withoutDeletedMark(std::move(target));
}

} // namespace ruvo
