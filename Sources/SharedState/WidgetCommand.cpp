/*
 * Converts each widget command between its fields and a JSON object. The action travels as its raw
 * text, the id as UUID text and the issue time as seconds since 1970, using WidgetJson's date
 * helpers.
 */
#include "SharedState/WidgetCommand.h"

#include "SharedState/WidgetJson.h"

namespace ruvo {

WidgetCommand::WidgetCommand(std::string itemID, Action action, Uuid id, Date issuedAt)
    : id(id), itemID(std::move(itemID)), action(action), issuedAt(issuedAt) {}

// Action::start gives "start", and every other value gives "stop"; with two enumerators that
// covers both.
std::string_view WidgetCommand::rawValue(Action action) { return action == Action::start ? "start" : "stop"; }

std::optional<WidgetCommand::Action> WidgetCommand::actionFromRaw(std::string_view raw) {
    if (raw == "start") return Action::start;
    if (raw == "stop") return Action::stop;
    return std::nullopt;
}

void to_json(nlohmann::json& json, const WidgetCommand& command) {
    json = nlohmann::json{
        {"id", command.id.string()},
        {"itemID", command.itemID},
        {"action", WidgetCommand::rawValue(command.action)},
        {"issuedAt", WidgetJson::encodeDate(command.issuedAt, "issuedAt")},
    };
}

// Every field is decoded into a local and assigned only at the end, so a throw at any field leaves
// `command` as it was.
void from_json(const nlohmann::json& json, WidgetCommand& command) {
    const auto& object = WidgetFields::object(json, "command");
    WidgetCommand out;
    std::string idText = WidgetFields::requiredString(object, "id");
    auto id = Uuid::parse(idText);
    // An unparsable id becomes a DecodingError that quotes the offending text, so the failure
    // names the value.
    if (!id) throw WidgetJson::DecodingError("\"id\": not a UUID: \"" + idText + "\"");
    out.id = *id;
    out.itemID = WidgetFields::requiredString(object, "itemID");
    out.action = WidgetFields::requiredRawValue(object, "action", &WidgetCommand::actionFromRaw);
    out.issuedAt = WidgetJson::requiredDate(object, "issuedAt");
    command = std::move(out);
}

} // namespace ruvo
