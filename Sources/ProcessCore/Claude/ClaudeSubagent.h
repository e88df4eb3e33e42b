#pragma once

#include "Base/HashCombine.h"

#include <functional>
#include <optional>
#include <string>

namespace ruvo {

// A subagent of a session that is still at work.
struct ClaudeSubagent {
    std::string id; // the stem of its files
    std::string description;
    std::optional<std::string> type;

    ClaudeSubagent() = default;
    ClaudeSubagent(std::string id, std::string description, std::optional<std::string> type = std::nullopt)
        : id(std::move(id)), description(std::move(description)), type(std::move(type)) {}

    bool operator==(const ClaudeSubagent&) const = default;
};

} // namespace ruvo

template <>
struct std::hash<ruvo::ClaudeSubagent> {
    size_t operator()(const ruvo::ClaudeSubagent& agent) const noexcept {
        return ruvo::hashValues(agent.id, agent.description, agent.type);
    }
};
