/*
 * Converts a process reference to and from JSON, encoding the date with the caller's DateCoding
 * and checking that the pid fits in 32 bits before narrowing it.
 */
#include "ProcessCore/Model/ProcessReference.h"

#include "Base/StrictJson.h"

#include <nlohmann/json.hpp>

#include <cstdint>

namespace ruvo {

nlohmann::json toJson(const ProcessReference& reference, DateCoding coding) {
    return nlohmann::json{{"pid", reference.pid}, {"startDate", encodeDate(reference.startDate, coding)}};
}

ProcessReference processReferenceFromJson(const nlohmann::json& json, DateCoding coding) {
    // A pid out of range must not wrap into another process's id.
    int64_t pid = 0;
    // A pid of 2147483648 is outOfRange and throws out_of_range 406; any verdict other than ok or
    // outOfRange throws type_error 302.
    switch (StrictJsonRules::wholeNumber(json.at("pid"), INT32_MIN, INT32_MAX, pid)) {
    case StrictJsonRules::WholeNumber::ok: break;
    case StrictJsonRules::WholeNumber::outOfRange:
        throw nlohmann::json::out_of_range::create(406, "pid out of range", &json);
    default: throw nlohmann::json::type_error::create(302, "pid is not an integer", &json);
    }
    return ProcessReference{static_cast<int32_t>(pid), decodeDate(json.at("startDate").get<double>(), coding)};
}

} // namespace ruvo
