#pragma once

#include "Base/UniqueFd.h"

#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ruvo {

// One running application per user: the first start holds a lock and listens on a socket in the
// user's private runtime folder; a later start hands its links over that socket and ends. Both
// ends accept only a peer of the same user. Plain POSIX, usable before Qt starts.
//
// The message is a 4-byte big-endian length, then that many bytes: the links, each ended by a NUL.
// The answer is one byte: how many links the running application refused (at most 255).
namespace SingleInstance {

inline constexpr std::string_view lockName = "ruvo.lock";
inline constexpr std::string_view socketName = "ruvo.socket";
// Longer messages are refused unread.
inline constexpr uint32_t maximumMessage = 64 * 1024;

// What the first start keeps for its life: the lock, and the listening socket.
struct Primary {
    UniqueFd lock;
    UniqueFd listener;
    std::string socketPath;
};

// Takes the lock in `folder` and listens on the socket there (a socket left by an instance that
// died is replaced). Absent when another process holds the lock; the error number on failure.
std::expected<std::optional<Primary>, int> claim(const std::string& folder);

// Sends the links to the instance listening in `folder`, waiting up to `timeLimit` for it to answer
// (it may still be starting); the number it refused, or the error number (ETIMEDOUT, EPERM for a
// peer of another user, ECONNREFUSED when nothing listens).
std::expected<int, int> handOver(const std::string& folder, const std::vector<std::string>& links,
                                 std::chrono::milliseconds timeLimit);

// The message for `links`.
std::string encode(const std::vector<std::string>& links);
// The links of a whole message body (the bytes after the length); a body without its final NUL
// loses its unfinished last piece.
std::vector<std::string> decodeBody(std::string_view body);

// True when the peer of a connected unix socket runs as the effective user of this process.
bool isSameUserPeer(int socket);

} // namespace SingleInstance

} // namespace ruvo
