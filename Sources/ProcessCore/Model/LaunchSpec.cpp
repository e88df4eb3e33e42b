/*
 * Converts LaunchSpec to and from JSON through the `to_json`/`from_json` pair that nlohmann finds
 * by argument-dependent lookup, and hashes it so that equal specs hash alike.
 */
#include "ProcessCore/Model/LaunchSpec.h"

#include "Base/HashCombine.h"

#include <nlohmann/json.hpp>

namespace ruvo {

void to_json(nlohmann::json& json, const LaunchSpec& spec) {
    json = nlohmann::json{
        {"command", spec.command},
        {"workingDirectory", spec.workingDirectory},
        {"environment", spec.environment},
    };
    // When there is no captured path, the key is left out rather than written as null.
    if (spec.capturedPath) json["capturedPath"] = *spec.capturedPath;
}

// `at` throws when a required key is missing. Filling a local first leaves `spec` unchanged if any
// read throws.
void from_json(const nlohmann::json& json, LaunchSpec& spec) {
    LaunchSpec out;
    out.command = json.at("command").get<std::string>();
    out.workingDirectory = json.at("workingDirectory").get<std::string>();
    out.environment = json.at("environment").get<std::map<std::string, std::string>>();
    // A missing key and a null value both give an absent captured path.
    if (auto it = json.find("capturedPath"); it != json.end() && !it->is_null())
        out.capturedPath = it->get<std::string>();
    spec = std::move(out);
}

} // namespace ruvo

size_t std::hash<ruvo::LaunchSpec>::operator()(const ruvo::LaunchSpec& spec) const noexcept {
    size_t seed = ruvo::hashValues(spec.command, spec.workingDirectory, spec.capturedPath);
    // The map iterates in sorted key order, so equal environments always fold in the same sequence
    // and give the same hash.
    for (const auto& [key, value] : spec.environment) ruvo::hashCombine(seed, ruvo::hashValues(key, value));
    return seed;
}
