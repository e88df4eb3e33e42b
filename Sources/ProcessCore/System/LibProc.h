#pragma once

#include "Base/Date.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace ruvo {

// Stateless process information over /proc. A read that fails or comes back short yields an
// absent value or an empty list, never a partly filled record.
namespace LibProc {

struct BSDInfo {
    int32_t parentPID = 0;
    int32_t processGroupID = 0;
    uint32_t uid = 0; // effective
    Date startDate;
    bool isZombie = false;
    std::string command; // at most 15 bytes, as the kernel keeps it

    bool operator==(const BSDInfo&) const = default;
};

std::optional<BSDInfo> bsdInfo(int32_t pid);
// Bytes up to the first zero byte, decoded as UTF-8 with U+FFFD for invalid sequences.
std::string cString(std::span<const char> bytes);
std::vector<int32_t> userPIDs(uint32_t uid);
std::optional<std::string> executablePath(int32_t pid);
std::optional<std::string> workingDirectory(int32_t pid);
// Ascending, each port once, IPv4 and IPv6 together.
std::vector<uint16_t> listeningTCPPorts(int32_t pid);

// The listening TCP sockets (IPv4 and IPv6) of this network namespace by socket inode, so that a
// scan reads the socket tables once and looks every process up in them.
struct ListeningSocketTable {
    std::unordered_map<uint64_t, uint16_t> portByInode;

    bool empty() const { return portByInode.empty(); }
};

ListeningSocketTable listeningSocketTable();
// The ports of `table` whose sockets the process holds; ascending, each port once.
std::vector<uint16_t> listeningTCPPorts(int32_t pid, const ListeningSocketTable& table);

} // namespace LibProc
} // namespace ruvo
