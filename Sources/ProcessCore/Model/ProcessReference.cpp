#include "ProcessCore/Model/ProcessReference.h"

#include <nlohmann/json.hpp>

namespace ruvo {

nlohmann::json toJson(const ProcessReference& reference, DateCoding coding) {
    return nlohmann::json{{"pid", reference.pid}, {"startDate", encodeDate(reference.startDate, coding)}};
}

ProcessReference processReferenceFromJson(const nlohmann::json& json, DateCoding coding) {
    const auto& pid = json.at("pid");
    if (!pid.is_number_integer()) throw nlohmann::json::type_error::create(302, "pid is not an integer", &json);
    return ProcessReference{pid.get<int32_t>(), decodeDate(json.at("startDate").get<double>(), coding)};
}

} // namespace ruvo
