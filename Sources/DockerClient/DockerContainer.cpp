#include "DockerClient/DockerContainer.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <functional>

namespace ruvo {
namespace {

using nlohmann::json;

[[noreturn]] void typeMismatch(const std::string& key, const json& value) {
    throw json::type_error::create(302, "\"" + key + "\" has the wrong type " + value.type_name(), nullptr);
}

// Null and missing read the same; present values must have the expected type.
const json* optionalValue(const json& object, const char* key) {
    auto found = object.find(key);
    if (found == object.end() || found->is_null()) return nullptr;
    return &*found;
}

const json& requiredValue(const json& object, const char* key) {
    const json* value = optionalValue(object, key);
    if (!value) throw json::out_of_range::create(403, std::string("key \"") + key + "\" not found", nullptr);
    return *value;
}

// Only whole numbers that fit, though a writer may spell one as 80.0 or 8e1.
int64_t integer(const json& value, const std::string& key) {
    if (value.is_number_integer()) {
        if (value.is_number_unsigned() && value.get<uint64_t>() > static_cast<uint64_t>(INT64_MAX))
            typeMismatch(key, value);
        return value.get<int64_t>();
    }
    if (value.is_number_float()) {
        double number = value.get<double>();
        if (std::isfinite(number) && number == std::trunc(number) && number >= -0x1p63 && number < 0x1p63)
            return static_cast<int64_t>(number);
    }
    typeMismatch(key, value);
}

std::string text(const json& value, const std::string& key) {
    if (!value.is_string()) typeMismatch(key, value);
    return value.get<std::string>();
}

void requireObject(const json& value, const char* what) {
    if (!value.is_object()) typeMismatch(what, value);
}

std::optional<std::string> label(const std::map<std::string, std::string>& labels, const char* key) {
    auto found = labels.find(key);
    if (found == labels.end()) return std::nullopt;
    return found->second;
}

void combine(size_t& seed, size_t value) {
    seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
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
    if (!chosen.empty() && chosen.front() == '/') chosen.erase(0, 1);
    return chosen;
}

bool DockerContainer::isRunning() const {
    return state == "running" || state == "restarting";
}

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
        if (port.publicPort && *port.publicPort >= 0 && *port.publicPort <= 65535)
            result.push_back(static_cast<uint16_t>(*port.publicPort));
    }
    std::sort(result.begin(), result.end());
    result.erase(std::unique(result.begin(), result.end()), result.end());
    return result;
}

void from_json(const json& object, DockerContainer::Port& port) {
    requireObject(object, "Ports");
    port.privatePort = integer(requiredValue(object, "PrivatePort"), "PrivatePort");
    const json* publicPort = optionalValue(object, "PublicPort");
    port.publicPort = publicPort ? std::optional<int64_t>(integer(*publicPort, "PublicPort")) : std::nullopt;
    port.type = text(requiredValue(object, "Type"), "Type");
}

void from_json(const json& object, DockerContainer& container) {
    requireObject(object, "container");
    container = DockerContainer{};
    container.id = text(requiredValue(object, "Id"), "Id");
    if (const json* names = optionalValue(object, "Names")) {
        if (!names->is_array()) typeMismatch("Names", *names);
        for (const json& name : *names) container.names.push_back(text(name, "Names"));
    }
    if (const json* image = optionalValue(object, "Image")) container.image = text(*image, "Image");
    if (const json* state = optionalValue(object, "State")) container.state = text(*state, "State");
    if (const json* created = optionalValue(object, "Created")) container.created = integer(*created, "Created");
    if (const json* ports = optionalValue(object, "Ports")) {
        if (!ports->is_array()) typeMismatch("Ports", *ports);
        for (const json& port : *ports) container.ports.push_back(port.get<DockerContainer::Port>());
    }
    if (const json* labels = optionalValue(object, "Labels")) {
        requireObject(*labels, "Labels");
        for (const auto& [key, value] : labels->items()) container.labels[key] = text(value, "Labels");
    }
}

std::vector<DockerContainer> decodeContainerList(const json& list) {
    if (!list.is_array()) typeMismatch("containers", list);
    std::vector<DockerContainer> result;
    result.reserve(list.size());
    for (const json& element : list) result.push_back(element.get<DockerContainer>());
    return result;
}

} // namespace ruvo

size_t std::hash<ruvo::DockerContainer::Port>::operator()(const ruvo::DockerContainer::Port& port) const noexcept {
    size_t seed = std::hash<int64_t>{}(port.privatePort);
    ruvo::combine(seed, port.publicPort ? std::hash<int64_t>{}(*port.publicPort) : 0x51);
    ruvo::combine(seed, std::hash<std::string>{}(port.type));
    return seed;
}

size_t std::hash<ruvo::DockerContainer>::operator()(const ruvo::DockerContainer& container) const noexcept {
    std::hash<std::string> text;
    size_t seed = text(container.id);
    for (const auto& name : container.names) ruvo::combine(seed, text(name));
    ruvo::combine(seed, text(container.image));
    ruvo::combine(seed, text(container.state));
    ruvo::combine(seed, std::hash<int64_t>{}(container.created));
    for (const auto& port : container.ports) ruvo::combine(seed, std::hash<ruvo::DockerContainer::Port>{}(port));
    for (const auto& [key, value] : container.labels) {
        ruvo::combine(seed, text(key));
        ruvo::combine(seed, text(value));
    }
    return seed;
}
