/*
 * Ties a group of processes to a session in three passes, each tried on all members before the
 * next. First comes a session id in a member's environment. Next, a pid named in the environment
 * is looked up in sessionsByPID. Last, each member's ancestors are walked to find a listed pid.
 */
#include "ProcessCore/Claude/ClaudeLinks.h"

#include <charconv>

namespace ruvo {

std::optional<int32_t> ClaudeLinks::parsePID(const std::string& text) {
    const char* begin = text.data();
    const char* end = begin + text.size();
    if (begin != end && *begin == '+') ++begin; // from_chars takes "-" but not "+"
    // Rejects empty text, a lone "+" and "+-5"; "-5" passes through to from_chars.
    if (begin == end || (*begin == '-' && begin != text.data())) return std::nullopt;
    int32_t value = 0;
    auto [stop, error] = std::from_chars(begin, end, value, 10);
    // Trailing text or overflow rejects the whole value: "12a" and "99999999999" give nothing.
    if (error != std::errc() || stop != end) return std::nullopt;
    return value;
}

std::optional<std::string> ClaudeLinks::sessionID(const std::vector<const RawProcess*>& members,
                                                  const std::unordered_map<int32_t, RawProcess>& processes,
                                                  const std::unordered_map<int32_t, std::string>& sessionsByPID) {
    for (const RawProcess* member : members) {
        auto it = member->environment.find("CLAUDE_CODE_SESSION_ID");
        if (it != member->environment.end() && !it->second.empty()) return it->second;
    }
    for (const RawProcess* member : members) {
        auto it = member->environment.find("CLAUDE_PID");
        if (it == member->environment.end() || it->second.empty()) continue;
        auto pid = parsePID(it->second);
        if (!pid) continue;
        if (auto session = sessionsByPID.find(*pid); session != sessionsByPID.end()) return session->second;
    }
    for (const RawProcess* member : members) {
        // The walk starts at the parent, so a member's own pid is not looked up in this pass.
        // Capping it at maximumAncestors steps also ends a cycle in parent links.
        int32_t next = member->parentPID;
        for (int step = 0; step < maximumAncestors; ++step) {
            auto ancestor = processes.find(next);
            // The walk stops at the first pid missing from the process snapshot.
            if (ancestor == processes.end()) break;
            if (auto session = sessionsByPID.find(ancestor->first); session != sessionsByPID.end())
                return session->second;
            next = ancestor->second.parentPID;
        }
    }
    return std::nullopt;
}

} // namespace ruvo
