#pragma once

#include <nlohmann/json_fwd.hpp>

#include <functional>
#include <string>

namespace ruvo {

// An open set: any text is a category. Written in JSON as a plain string.
struct ProcessCategory {
    std::string rawValue;

    ProcessCategory() = default;
    explicit ProcessCategory(std::string raw) : rawValue(std::move(raw)) {}

    static const ProcessCategory node;
    static const ProcessCategory server;
    static const ProcessCategory database;
    static const ProcessCategory docker;
    static const ProcessCategory kubernetes;

    auto operator<=>(const ProcessCategory&) const = default;
};

void to_json(nlohmann::json& json, const ProcessCategory& category);
void from_json(const nlohmann::json& json, ProcessCategory& category);

} // namespace ruvo

template <>
struct std::hash<ruvo::ProcessCategory> {
    size_t operator()(const ruvo::ProcessCategory& c) const noexcept { return std::hash<std::string>{}(c.rawValue); }
};
