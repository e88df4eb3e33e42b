#pragma once

#include <nlohmann/json_fwd.hpp>

#include <map>
#include <optional>
#include <string>

namespace ruvo {

// How an item is started again through the login shell.
struct LaunchSpec {
    std::string command; // already quoted for the shell; run unchanged
    std::string workingDirectory;
    std::map<std::string, std::string> environment;
    std::optional<std::string> capturedPath;

    bool operator==(const LaunchSpec&) const = default;
};

// Keys "command", "workingDirectory", "environment" (required) and "capturedPath" (left out when absent).
void to_json(nlohmann::json& json, const LaunchSpec& spec);
void from_json(const nlohmann::json& json, LaunchSpec& spec);

} // namespace ruvo

template <>
struct std::hash<ruvo::LaunchSpec> {
    size_t operator()(const ruvo::LaunchSpec& spec) const noexcept;
};
