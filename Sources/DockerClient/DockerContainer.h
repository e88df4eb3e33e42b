#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace ruvo {

// One entry of the engine's container list.
struct DockerContainer {
    // One port mapping; `publicPort` is absent when the port is exposed but not published.
    struct Port {
        int64_t privatePort = 0;
        std::optional<int64_t> publicPort;
        std::string type; // tcp, udp, ...

        bool operator==(const Port&) const = default;
    };

    std::string id;
    std::vector<std::string> names;
    std::string image;
    std::string state;
    int64_t created = 0; // seconds since 1970
    std::vector<Port> ports;
    std::map<std::string, std::string> labels;

    bool operator==(const DockerContainer&) const = default;

    // The first name without its leading "/", else the short id.
    std::string name() const;
    bool isRunning() const;
    std::optional<std::string> composeProject() const;
    std::optional<std::string> composeService() const;
    std::optional<std::string> composeWorkingDirectory() const;
    // Distinct published ports in ascending order.
    std::vector<uint16_t> publishedPorts() const;
};

// Decoding follows the engine's keys. Missing or null optional keys take their defaults; a missing
// required key or a value of another JSON type throws nlohmann::json::exception.
void from_json(const nlohmann::json& json, DockerContainer::Port& port);
void from_json(const nlohmann::json& json, DockerContainer& container);

// A JSON list of containers as the engine returns it; throws nlohmann::json::exception.
std::vector<DockerContainer> decodeContainerList(const nlohmann::json& json);

} // namespace ruvo

template <>
struct std::hash<ruvo::DockerContainer::Port> {
    size_t operator()(const ruvo::DockerContainer::Port& port) const noexcept;
};

template <>
struct std::hash<ruvo::DockerContainer> {
    size_t operator()(const ruvo::DockerContainer& container) const noexcept;
};
