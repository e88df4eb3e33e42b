#include "ProcessCore/Claude/ClaudeSession.h"

#include "Base/Uuid.h"
#include "ProcessCore/Model/PathTail.h"

namespace ruvo {

std::string ClaudeSession::projectName() const {
    if (!workingDirectory) return "Claude";
    return pathTail(*workingDirectory);
}

std::optional<std::string> ClaudeSession::resumeInvocation() const {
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
    return "ended";
}

} // namespace ruvo

namespace {

template <typename T>
size_t hashOptional(const std::optional<T>& value) {
    return value ? std::hash<T>{}(*value) : 0x9e3779b9u;
}

} // namespace

size_t std::hash<ruvo::ClaudeSession>::operator()(const ruvo::ClaudeSession& s) const noexcept {
    size_t h = std::hash<std::string>{}(s.id);
    auto mix = [&h](size_t v) { h = (h ^ v) * 0x100000001b3ULL; };
    mix(hashOptional(s.sessionID));
    mix(hashOptional(s.title));
    mix(hashOptional(s.workingDirectory));
    mix(static_cast<size_t>(s.state));
    mix(s.lastActivity ? std::hash<double>{}(s.lastActivity->secondsSince1970) : 0x9e3779b9u);
    mix(hashOptional(s.process));
    mix(hashOptional(s.terminalPID));
    for (const auto& agent : s.subagents) mix(std::hash<ruvo::ClaudeSubagent>{}(agent));
    mix(hashOptional(s.tokens));
    return h;
}
