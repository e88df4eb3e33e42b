#pragma once

#include "ProcessCore/Model/RawProcess.h"

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace ruvo {

// Which Claude Code session started an item's processes.
namespace ClaudeLinks {

// The link key of the session that started the members, or the session id they carry in their
// environment; absent when nothing ties them to a session.
std::optional<std::string> sessionID(const std::vector<const RawProcess*>& members,
                                     const std::unordered_map<int32_t, RawProcess>& processes,
                                     const std::unordered_map<int32_t, std::string>& sessionsByPID);

// A decimal 32-bit pid with an optional sign and nothing else.
std::optional<int32_t> parsePID(const std::string& text);

inline constexpr int maximumAncestors = 16;

} // namespace ClaudeLinks

} // namespace ruvo
