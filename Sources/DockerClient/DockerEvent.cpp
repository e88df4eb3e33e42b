#include "DockerClient/DockerEvent.h"

#include "Base/StrictJson.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <iterator>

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

bool DockerEvent::changesContainers() const {
    static constexpr std::string_view changes[] = {
        "create", "start", "restart", "die", "stop", "kill", "destroy", "pause", "unpause", "rename", "update", "oom",
        // podman: its removal, its own name for a death, and the step after a container's end, which
        // at times is all it tells of a stop through its API.
        "remove", "died", "cleanup"};
    return action && std::ranges::find(changes, *action) != std::end(changes);
}

std::optional<DockerEvent> DockerEvent::decode(std::string_view line) {
    nlohmann::json object = nlohmann::json::parse(line, nullptr, false);
    if (!object.is_object()) return std::nullopt;
    DockerEvent event;
    if (!readOptionalText(object, "Action", event.action) || !readOptionalText(object, "id", event.id))
        return std::nullopt;
    return event;
}

} // namespace ruvo
