#pragma once

#include "Base/UniqueFd.h"

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace ruvo {

// The cgroup files of the processes asked about, kept open from one refresh to the next and read
// again from their start on every call, so a process that moved to another group is seen moved.
// A kept file of a process that has ended reads nothing, and the pid's folder is opened afresh.
// Calls may come from several threads.
class ControlGroupFiles {
public:
    // Files of more processes than this are read and closed again.
    static constexpr size_t keptLimit = 256;

    // The text of /proc/<pid>/cgroup, cut at ProcFS::controlGroupLimit; absent when it cannot be read.
    std::optional<std::string> read(int32_t pid);
    // Closes the files of the processes not asked about since the last call.
    void closeUnused();

    size_t openCount() const;

private:
    struct File {
        UniqueFd descriptor;
        bool used = false;
    };

    mutable std::mutex mutex_;
    std::unordered_map<int32_t, File> files_;
    std::vector<char> buffer_;
};

} // namespace ruvo
