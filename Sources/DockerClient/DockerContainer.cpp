/*
 * Decodes entries of the engine's container list from JSON, with strict type checks that throw a
 * JSON exception on any mismatch. It derives display values from a decoded entry: its name,
 * whether it runs, its compose labels and its published ports. Ports and containers hash over all
 * of their fields in stored order, so values that compare equal hash alike.
 */
#include "DockerClient/DockerContainer.h"

#include "Base/HashCombine.h"
#include "Base/StrictJson.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <functional>

namespace ruvo {
namespace {

using nlohmann::json;

// The decoder's error is a JSON exception, as callers of the container list expect.
class ContainerDecodingError : public json::exception {
public:
    explicit ContainerDecodingError(const std::string& message)
        : json::exception(302, ("docker container: " + message).c_str()) {}
};
using Json = StrictJson<ContainerDecodingError>;

// A present key gives its value even when that value is empty text; only a missing key gives
// absent.
std::optional<std::string> label(const std::map<std::string, std::string>& labels, const char* key) {
    auto found = labels.find(key);
    if (found == labels.end()) return std::nullopt;
    return found->second;
}

} // namespace

std::string DockerContainer::name() const {
    std::string chosen;
    if (!names.empty()) {
        chosen = names.front();
    } else {
        // Twelve characters, not bytes, so an odd id is never cut inside a character.
        size_t end = 0;
        int characters = 0;
        while (end < id.size() && characters < 12) {
            ++end;
            while (end < id.size() && (static_cast<unsigned char>(id[end]) & 0xC0) == 0x80) ++end;
            ++characters;
        }
        chosen = id.substr(0, end);
    }
    // Only one leading slash goes, whether the text came from a name or the short id: "/web" gives
    // "web".
    if (!chosen.empty() && chosen.front() == '/') chosen.erase(0, 1);
    return chosen;
}

// A restarting container counts as running, so it is treated the same as one already up.
bool DockerContainer::isRunning() const { return state == "running" || state == "restarting"; }

std::optional<std::string> DockerContainer::composeProject() const {
    return label(labels, "com.docker.compose.project");
}

std::optional<std::string> DockerContainer::composeService() const {
    return label(labels, "com.docker.compose.service");
}

std::optional<std::string> DockerContainer::composeWorkingDirectory() const {
    return label(labels, "com.docker.compose.project.working_dir");
}

std::vector<uint16_t> DockerContainer::publishedPorts() const {
    std::vector<uint16_t> result;
    for (const Port& port : ports) {
        // Values outside 0 to 65535 are dropped instead of being narrowed. A port listed twice,
        // say for tcp and udp, appears once after the sort and unique below.
        if (port.publicPort && *port.publicPort >= 0 && *port.publicPort <= 65535)
            result.push_back(static_cast<uint16_t>(*port.publicPort));
    }
    std::sort(result.begin(), result.end());
    result.erase(std::unique(result.begin(), result.end()), result.end());
    return result;
}

void from_json(const json& object, DockerContainer::Port& port) {
    Json::object(object, "Ports");
    // PrivatePort and Type are required; a missing or null PublicPort leaves the port unpublished.
    port.privatePort = Json::requiredInteger(object, "PrivatePort");
    port.publicPort = Json::optionalInteger(object, "PublicPort");
    port.type = Json::requiredString(object, "Type");
}

void from_json(const json& object, DockerContainer& container) {
    Json::object(object, "container");
    // The target is reset first, so an optional key missing from this object cannot keep a value
    // from an earlier decode into the same container.
    container = DockerContainer{};
    container.id = Json::requiredString(object, "Id");
    // Without Names the list stays empty, and name() falls back to the short id.
    if (const json* names = Json::optional(object, "Names")) container.names = Json::strings(*names, "Names");
    container.image = Json::optionalString(object, "Image").value_or("");
    container.state = Json::optionalString(object, "State").value_or("");
    container.created = Json::optionalInteger(object, "Created").value_or(0);
    if (const json* ports = Json::optional(object, "Ports")) {
        // A Ports value that is not an array is rejected before the loop reads its elements.
        if (!ports->is_array()) Json::fail("Ports", "not an array");
        for (const json& port : *ports) container.ports.push_back(port.get<DockerContainer::Port>());
    }
    if (const json* labels = Json::optional(object, "Labels")) {
        // Each label value must be text; any other JSON type throws through Json::string.
        for (const auto& [key, value] : Json::object(*labels, "Labels").items())
            container.labels[key] = Json::string(value, "Labels");
    }
}

// Each element goes through from_json above via get. The first element that fails throws, and no
// partial list is returned.
std::vector<DockerContainer> decodeContainerList(const json& list) {
    if (!list.is_array()) Json::fail("containers", "not an array");
    std::vector<DockerContainer> result;
    result.reserve(list.size());
    for (const json& element : list) result.push_back(element.get<DockerContainer>());
    return result;
}

} // namespace ruvo

size_t std::hash<ruvo::DockerContainer::Port>::operator()(const ruvo::DockerContainer::Port& port) const noexcept {
    return ruvo::hashValues(port.privatePort, port.publicPort, port.type);
}

size_t std::hash<ruvo::DockerContainer>::operator()(const ruvo::DockerContainer& container) const noexcept {
    std::hash<std::string> text;
    // Names and ports are combined in list order and labels in the map's key order, matching what
    // the defaulted equality compares.
    size_t seed = ruvo::hashValues(container.id, container.image, container.state, container.created);
    for (const auto& name : container.names) ruvo::hashCombine(seed, text(name));
    for (const auto& port : container.ports) ruvo::hashCombine(seed, std::hash<ruvo::DockerContainer::Port>{}(port));
    for (const auto& [key, value] : container.labels) {
        ruvo::hashCombine(seed, text(key));
        ruvo::hashCombine(seed, text(value));
    }
    return seed;
}
