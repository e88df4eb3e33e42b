#include "DockerClient/DockerEvent.h"

#include "Base/StrictJson.h"

#include <nlohmann/json.hpp>

namespace ruvo {
namespace {

// False when the key holds something other than text or null.
bool readOptionalText(const nlohmann::json& object, const char* key, std::optional<std::string>& out) {
    const nlohmann::json* found = StrictJsonRules::member(object, key);
    if (!found) return true;
    if (!found->is_string()) return false;
    out = found->get<std::string>();
    return true;
}

} // namespace

std::optional<DockerEvent> DockerEvent::decode(std::string_view line) {
    nlohmann::json object = nlohmann::json::parse(line, nullptr, false);
    if (!object.is_object()) return std::nullopt;
    DockerEvent event;
    if (!readOptionalText(object, "Action", event.action) || !readOptionalText(object, "id", event.id))
        return std::nullopt;
    return event;
}

} // namespace ruvo
