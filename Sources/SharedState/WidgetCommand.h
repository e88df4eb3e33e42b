#pragma once

#include "Base/Date.h"
#include "Base/Uuid.h"

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace ruvo {

// One start or stop request that the widget leaves for the application.
struct WidgetCommand {
    enum class Action { start, stop };

    Uuid id;            // also names the command's file
    std::string itemID; // an item id, or a group id with the "group:" prefix
    Action action = Action::start;
    Date issuedAt;

    WidgetCommand() = default;
    WidgetCommand(std::string itemID, Action action, Uuid id = Uuid::random(), Date issuedAt = Date::now());

    static std::string_view rawValue(Action action);
    // Exact, case-sensitive match of "start" or "stop".
    static std::optional<Action> actionFromRaw(std::string_view raw);

    bool operator==(const WidgetCommand&) const = default;
};

// Throws WidgetJson::EncodingError for a date that is not a finite number.
void to_json(nlohmann::json& json, const WidgetCommand& command);
// Throws WidgetJson::DecodingError, also for an "id" that is not UUID text.
void from_json(const nlohmann::json& json, WidgetCommand& command);

} // namespace ruvo
