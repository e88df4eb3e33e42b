#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace ruvo {

// Raw reads under /proc shared by LibProc, the scanner and the sampler. Paths are relative to
// /proc ("123/stat"), resolved against one descriptor of /proc opened for the life of the program.
namespace ProcFS {

// The fields of /proc/<pid>/stat that the system uses.
struct Stat {
    std::string_view command; // points into the text that was parsed
    char state = 0;
    int32_t parentPID = 0;
    int32_t processGroupID = 0;
    uint32_t flags = 0;
    uint64_t userTicks = 0;
    uint64_t systemTicks = 0;
    uint64_t startTicks = 0; // clock ticks since boot

    bool isZombie() const { return state == 'Z' || state == 'X'; }
};

// One socket descriptor of a process: descriptor number and socket inode.
using SocketDescriptor = std::pair<int, uint64_t>;

// The descriptor of /proc, or -1 when /proc cannot be opened.
int root();

long clockTicksPerSecond();
uint64_t pageSize();
// Boot time in seconds since 1970, read once per program so that start dates never move.
double bootTime();
double startDate(uint64_t startTicks);

// Reads a file that the kernel produces whole in one go (stat, statm, status) with a single read
// into `buffer`; the length read, or -1.
ssize_t readSmall(const char* path, char* buffer, size_t capacity);
// Reads a file into `buffer` from its start, growing it up to `limit` bytes; false when the file
// cannot be opened or read. Only the first `length` bytes are valid afterwards.
bool readInto(const char* path, std::vector<char>& buffer, size_t& length, size_t limit);
// The target of a symbolic link, or absent when it cannot be read or is empty.
std::optional<std::string> readLink(const char* path);
// Owner of a path below /proc, without following links.
std::optional<uid_t> owner(const char* path);
// Size that stat reports for a path: for a descriptor folder, the number of open descriptors.
std::optional<uint64_t> size(const char* path);

// One process folder of /proc: the pid and the inode number the listing gives the folder. The
// number stays while the kernel keeps that folder for that process; a reused pid gets a new one.
struct ProcessFolder {
    int32_t pid = 0;
    uint64_t inode = 0;
};

// The pids of all processes, in the kernel's order; false when /proc cannot be listed.
bool listPIDs(std::vector<int32_t>& pids);
// The same with the folders' inode numbers, listed through `directory`, a descriptor of /proc
// opened for reading, from its start.
bool listProcessFolders(int directory, std::vector<ProcessFolder>& folders);
// Whether the process folder of `pid` belongs to `uid`. The kernel gives a process folder, unlike
// the files in it, the process's effective user also when the process is not dumpable.
bool ownedBy(int32_t pid, uid_t uid);
// The stat of `pid` when it is a process, not a kernel thread, whose effective user is `uid`;
// the command name points into `buffer`.
std::optional<Stat> userProcessStat(int32_t pid, uid_t uid, char* buffer, size_t capacity);

// Parses the text of /proc/<pid>/stat; absent when it is malformed.
std::optional<Stat> parseStat(std::string_view text);
// The effective user id and thread-group id from the text of /proc/<pid>/status.
std::optional<std::pair<uid_t, int32_t>> parseStatus(std::string_view text);
// True for kernel threads, which are never user processes.
bool isKernelThread(const Stat& stat);

// The socket descriptors of a process, or absent when its descriptor folder cannot be read.
// When the folder can be listed but its links may not be read, `refused` gets the descriptor
// whose link was refused.
std::optional<std::vector<SocketDescriptor>> socketDescriptors(int32_t pid, int* refused = nullptr);
// Whether reading the link of that descriptor is refused now.
bool descriptorRefused(int32_t pid, int descriptor);
// The socket inode that one descriptor of a process refers to now, or absent.
std::optional<uint64_t> socketInode(int32_t pid, int descriptor);
// Parses a descriptor link target such as "socket:[12345]".
std::optional<uint64_t> parseSocketLink(std::string_view target);

// The most of a cgroup file read: a few lines of paths, far below this on any real machine.
inline constexpr size_t controlGroupLimit = 64 * 1024;
// The text of /proc/<pid>/cgroup, cut at `controlGroupLimit`; absent when it cannot be read.
std::optional<std::string> controlGroup(int32_t pid);

// Listening TCP sockets (IPv4 and IPv6) of this network namespace, socket inode to port.
using ListenerMap = std::unordered_map<uint64_t, uint16_t>;
// From the kernel's socket diagnostics, which visit only listening sockets; false when they
// are not available, and `listeners` may then hold a part of the answer.
bool listeningSocketsFromNetlink(ListenerMap& listeners);
// From /proc/net/tcp and tcp6, whose every read walks all connections of the machine.
void listeningSocketsFromText(ListenerMap& listeners);
// Adds the listening rows (state 0A) of the text of one of those tables.
void addListeningRows(std::string_view text, ListenerMap& listeners);

// Removes the " (deleted)" mark that the kernel adds to paths of removed files.
std::string withoutDeletedMark(std::string path);
// The same for the target read from `link` (relative to /proc), except that a target naming
// the very file the link leads to (same device and inode) is kept: its real name ends so.
std::string withoutDeletedMark(std::string target, const char* link);

} // namespace ProcFS

} // namespace ruvo
