#include "ProcessCore/Model/LaunchSpec.h"

#include <nlohmann/json.hpp>

namespace ruvo {

void to_json(nlohmann::json& json, const LaunchSpec& spec) {
    json = nlohmann::json{
        {"command", spec.command},
        {"workingDirectory", spec.workingDirectory},
        {"environment", spec.environment},
    };
    if (spec.capturedPath) json["capturedPath"] = *spec.capturedPath;
}

void from_json(const nlohmann::json& json, LaunchSpec& spec) {
    LaunchSpec out;
    out.command = json.at("command").get<std::string>();
    out.workingDirectory = json.at("workingDirectory").get<std::string>();
    out.environment = json.at("environment").get<std::map<std::string, std::string>>();
    if (auto it = json.find("capturedPath"); it != json.end() && !it->is_null())
        out.capturedPath = it->get<std::string>();
    spec = std::move(out);
}

} // namespace ruvo

size_t std::hash<ruvo::LaunchSpec>::operator()(const ruvo::LaunchSpec& spec) const noexcept {
    std::hash<std::string> h;
    size_t seed = h(spec.command) * 31 + h(spec.workingDirectory);
    for (const auto& [key, value] : spec.environment) seed = seed * 31 + h(key) * 7 + h(value);
    if (spec.capturedPath) seed = seed * 31 + h(*spec.capturedPath);
    return seed;
}
