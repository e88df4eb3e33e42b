#include "SharedState/WidgetSnapshot.h"

#include "SharedState/WidgetJson.h"

namespace ruvo {
namespace {

template <class T>
std::vector<T> array(const nlohmann::json* value, const char* key) {
    std::vector<T> out;
    if (!value) return out;
    if (!value->is_array()) throw WidgetJson::DecodingError(std::string("\"") + key + "\": expected an array");
    out.reserve(value->size());
    for (const auto& element : *value) out.push_back(element.get<T>());
    return out;
}

} // namespace

WidgetSnapshot WidgetSnapshot::empty() {
    return WidgetSnapshot{{}, {}, {}, std::nullopt, Date::distantPast()};
}

bool WidgetSnapshot::hasSameContent(const WidgetSnapshot& other) const {
    return items == other.items && groups == other.groups && sessions == other.sessions &&
           language == other.language;
}

void to_json(nlohmann::json& json, const WidgetSnapshot& snapshot) {
    json = nlohmann::json::object();
    // Lists are always written, as [] when empty.
    json["items"] = nlohmann::json::array();
    for (const auto& item : snapshot.items) json["items"].push_back(item);
    json["groups"] = nlohmann::json::array();
    for (const auto& group : snapshot.groups) json["groups"].push_back(group);
    json["sessions"] = nlohmann::json::array();
    for (const auto& session : snapshot.sessions) json["sessions"].push_back(session);
    json["updatedAt"] = WidgetJson::encodeDate(snapshot.updatedAt, "updatedAt");
    if (snapshot.language) json["language"] = *snapshot.language;
}

void from_json(const nlohmann::json& json, WidgetSnapshot& snapshot) {
    const auto& object = WidgetJson::object(json);
    WidgetSnapshot out;
    out.items = array<WidgetItem>(&WidgetJson::required(object, "items"), "items");
    out.groups = array<WidgetGroup>(WidgetJson::field(object, "groups"), "groups");
    out.sessions = array<WidgetSession>(WidgetJson::field(object, "sessions"), "sessions");
    out.language = WidgetJson::optionalString(object, "language");
    out.updatedAt = WidgetJson::requiredDate(object, "updatedAt");
    snapshot = std::move(out);
}

} // namespace ruvo
