/*
 * Derived values of a ClaudeSession, and its hash. The hash covers all ten fields that the
 * defaulted equality compares, so equal sessions hash equally.
 */
#include "ProcessCore/Claude/ClaudeSession.h"

#include "Base/HashCombine.h"
#include "Base/Uuid.h"
#include "ProcessCore/Model/PathTail.h"

namespace ruvo {

std::string ClaudeSession::projectName() const {
    // A session without a working folder gets the fixed name "Claude".
    if (!workingDirectory) return "Claude";
    return pathTail(*workingDirectory);
}

std::optional<std::string> ClaudeSession::resumeInvocation() const {
    // Only an ID that parses as a UUID is appended to the command; any other string yields no
    // invocation.
    if (!sessionID || !Uuid::parse(*sessionID)) return std::nullopt;
    return "claude --resume " + *sessionID;
}

const char* toString(ClaudeSession::State state) {
    switch (state) {
    case ClaudeSession::State::working: return "working";
    case ClaudeSession::State::needsApproval: return "needsApproval";
    case ClaudeSession::State::waitingForInput: return "waitingForInput";
    case ClaudeSession::State::ended: return "ended";
    }
    // Reached only for a value outside the four enumerators.
    return "ended";
}

} // namespace ruvo

size_t std::hash<ruvo::ClaudeSession>::operator()(const ruvo::ClaudeSession& s) const noexcept {
    // The Date is hashed through its seconds since 1970.
    std::optional<double> lastActivity;
    if (s.lastActivity) lastActivity = s.lastActivity->secondsSince1970;
    size_t seed = ruvo::hashValues(s.id, s.sessionID, s.title, s.workingDirectory, s.state, lastActivity, s.process,
                                   s.terminalPID, s.tokens);
    ruvo::hashCombineRange(seed, s.subagents);
    return seed;
}
