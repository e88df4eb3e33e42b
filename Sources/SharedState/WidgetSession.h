#pragma once

#include <nlohmann/json_fwd.hpp>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace ruvo {

// One live Claude Code session as the widget shows it.
struct WidgetSession {
    // No ended state: the widget is only sent live sessions.
    enum class State { working, needsApproval, waitingForInput };

    std::string id; // the session's link key
    std::string title;
    std::string project;
    State state = State::working;

    static std::string_view rawValue(State state);
    // Exact, case-sensitive match of one of the three raw values.
    static std::optional<State> stateFromRaw(std::string_view raw);

    // "ruvo://session/" followed by the id, percent-encoded for a URL path (upper-case hex, one
    // escape per UTF-8 byte). Absent when the id is not valid UTF-8.
    std::optional<std::string> url() const;

    bool operator==(const WidgetSession&) const = default;
};

void to_json(nlohmann::json& json, const WidgetSession& session);
// Throws WidgetJson::DecodingError.
void from_json(const nlohmann::json& json, WidgetSession& session);

} // namespace ruvo

template <>
struct std::hash<ruvo::WidgetSession> {
    size_t operator()(const ruvo::WidgetSession& session) const noexcept;
};
