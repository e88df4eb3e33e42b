#include "ProcessCore/Model/ProcessReference.h"

#include <nlohmann/json.hpp>

#include <cstdint>

namespace ruvo {

nlohmann::json toJson(const ProcessReference& reference, DateCoding coding) {
    return nlohmann::json{{"pid", reference.pid}, {"startDate", encodeDate(reference.startDate, coding)}};
}

ProcessReference processReferenceFromJson(const nlohmann::json& json, DateCoding coding) {
    const auto& pid = json.at("pid");
    if (!pid.is_number_integer()) throw nlohmann::json::type_error::create(302, "pid is not an integer", &json);
    // A pid out of range must not wrap into another process's id.
    auto wide = pid.get<int64_t>();
    if (pid.is_number_unsigned() && pid.get<uint64_t>() > static_cast<uint64_t>(INT32_MAX))
        throw nlohmann::json::out_of_range::create(406, "pid out of range", &json);
    if (wide < INT32_MIN || wide > INT32_MAX) throw nlohmann::json::out_of_range::create(406, "pid out of range", &json);
    return ProcessReference{static_cast<int32_t>(wide), decodeDate(json.at("startDate").get<double>(), coding)};
}

} // namespace ruvo
