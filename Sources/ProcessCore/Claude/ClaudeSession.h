#pragma once

#include "Base/Date.h"
#include "ProcessCore/Claude/ClaudeSubagent.h"
#include "ProcessCore/Model/ProcessReference.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace ruvo {

// One Claude Code session as the application shows it: running (it has a process) or recently ended.
struct ClaudeSession {
    enum class State { working, needsApproval, waitingForInput, ended };

    std::string id;
    std::optional<std::string> sessionID;
    std::optional<std::string> title;
    std::optional<std::string> workingDirectory;
    State state = State::ended;
    std::optional<Date> lastActivity;
    std::optional<ProcessReference> process;
    std::optional<int32_t> terminalPID;
    std::vector<ClaudeSubagent> subagents;
    std::optional<int64_t> tokens;

    ClaudeSession() = default;
    ClaudeSession(std::string id, State state) : id(std::move(id)), state(state) {}

    bool isActive() const { return process.has_value(); }
    // The working folder's last component, "Claude" without one.
    std::string projectName() const;
    // "claude --resume <id>" when the session id is a UUID.
    std::optional<std::string> resumeInvocation() const;
    // What items and the process map use to name this session.
    const std::string& linkKey() const { return sessionID ? *sessionID : id; }

    bool operator==(const ClaudeSession&) const = default;
};

const char* toString(ClaudeSession::State state);

} // namespace ruvo

template <>
struct std::hash<ruvo::ClaudeSession> {
    size_t operator()(const ruvo::ClaudeSession& session) const noexcept;
};
