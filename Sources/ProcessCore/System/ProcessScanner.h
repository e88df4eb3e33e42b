#pragma once

#include "Base/Date.h"
#include "Base/UniqueFd.h"
#include "ProcessCore/Model/RawProcess.h"
#include "ProcessCore/System/ProcArgs.h"
#include "ProcessCore/System/ProcFS.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace ruvo {

namespace LibProc {
struct ListeningSocketTable;
}

// Lists the live processes of the current user, apart from this program, with their arguments,
// kept environment variables, current directory and listening TCP ports. Not thread-safe: one
// owner calls `scan()`. Between scans it keeps the stat files of the listed processes open, up to a
// quarter of the descriptors the program may hold, and reads them again instead of opening them.
class ProcessScanner {
public:
    // A process younger than this is read in full on every scan; an older one is remembered.
    static constexpr double settleInterval = 5.0;
    // The only environment variables a scanned process keeps.
    inline static const ProcArgs::KeySet retainedEnvironmentKeys = {
        "PATH",
        "PORT",
        "HOST",
        "NODE_ENV",
        "NODE_OPTIONS",
        "npm_lifecycle_event",
        "npm_package_name",
        "npm_config_user_agent",
        "VIRTUAL_ENV",
        "PYTHONPATH",
        "RAILS_ENV",
        "RACK_ENV",
        "GOFLAGS",
        "CLAUDE_CONFIG_DIR",
        "KUBECONFIG",
        "CLAUDE_CODE_SESSION_ID",
        "CLAUDE_PID",
    };

    ProcessScanner();
    // `now` gives the scan time; tests move it to make processes look older than they are.
    explicit ProcessScanner(std::function<Date()> now);

    // The processes of this moment in the kernel's pid order; never fails.
    std::vector<RawProcess> scan();

    // Whether the identity of `pid` is remembered; for tests.
    bool remembersIdentity(int32_t pid) const { return cache_.contains(pid); }

private:
    struct CachedIdentity {
        Date startDate;
        std::string command;
        std::string executablePath;
        std::vector<std::string> arguments;
        std::map<std::string, std::string> environment;
        // False when the argument block came back empty, as it does for a moment during an exec.
        bool argumentsRead = false;
    };

    // The socket descriptors a process held when its descriptor folder was last read in full,
    // with the number of descriptors it had then.
    struct DescriptorRecord {
        Date startDate;
        uint64_t count = 0;
        std::vector<ProcFS::SocketDescriptor> sockets;
        // The descriptor whose link could not be read when the folder may be listed but not read.
        std::optional<int> refused;
    };

    struct FolderKind {
        uint64_t inode = 0;
        bool kernelThread = false;
        uint64_t lastScan = 0;
    };

    // The stat file of an accepted process, kept open and read again from its start on each scan;
    // `inode` is the process folder's when it was opened.
    struct StatFile {
        uint64_t inode = 0;
        UniqueFd file;
    };

    // The text of the stat file of the process in `folder`; its length, or -1.
    ssize_t readStat(const ProcFS::ProcessFolder& folder, char* buffer, size_t capacity);
    std::optional<ProcArgs> readArguments(int32_t pid);
    CachedIdentity readIdentity(int32_t pid, Date startDate, const std::string& command);
    static std::optional<uint64_t> descriptorCount(int32_t pid);
    // The listening ports of a process holding `count` descriptors; `complete` tells whether its
    // descriptors were read in full.
    std::vector<uint16_t> listeningPorts(int32_t pid, Date startDate, std::optional<uint64_t> count,
                                         const LibProc::ListeningSocketTable& table,
                                         std::unordered_set<uint64_t>& owned, bool& complete);
    std::vector<uint16_t> readAllDescriptors(int32_t pid, Date startDate, std::optional<uint64_t> count,
                                             const LibProc::ListeningSocketTable& table,
                                             std::unordered_set<uint64_t>& owned);

    uint32_t uid_;
    int32_t ownPID_;
    std::unordered_map<int32_t, CachedIdentity> cache_;
    std::vector<char> argumentsBuffer_;
    std::function<Date()> now_;
    std::unordered_map<int32_t, DescriptorRecord> descriptors_;
    // Listening sockets that no accepted process was found to hold when every descriptor folder
    // was read: they belong to other users or to folders we may not read.
    std::unordered_set<uint64_t> unownedListeners_;
    // /proc, opened for listing; the listing of the last scan.
    UniqueFd processFolder_;
    std::vector<ProcFS::ProcessFolder> folders_;
    // Whether the process of a /proc folder is a kernel thread, by pid with the folder's inode.
    std::unordered_map<int32_t, FolderKind> kinds_;
    uint64_t scanNumber_ = 0;
    std::unordered_map<int32_t, StatFile> statFiles_;
    // How many stat files may stay open, a share of the descriptors the process may hold.
    size_t statFileBudget_;
};

} // namespace ruvo
