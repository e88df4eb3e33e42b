#pragma once

#include "Base/Date.h"
#include "Base/HashCombine.h"

#include <nlohmann/json_fwd.hpp>

#include <cmath>
#include <cstdint>
#include <functional>

namespace ruvo {

// One process, identified by pid and start date so that a reused pid is a different process.
struct ProcessReference {
    int32_t pid = 0;
    Date startDate;

    bool operator==(const ProcessReference&) const = default;
    auto operator<=>(const ProcessReference&) const = default;

    // Whether a process seen now to have started at `seen` is this one (its pid taken as checked): a
    // reference made by a scan carries the exact start date, one that went through a file keeps it to well
    // within a millisecond.
    bool startedAt(Date seen) const { return std::fabs(seen.since(startDate)) < 0.001; }
};

// {"pid": n, "startDate": d}, the date in the enclosing document's form.
nlohmann::json toJson(const ProcessReference& reference, DateCoding coding);
// Throws nlohmann::json::exception when a key is missing or of the wrong kind.
ProcessReference processReferenceFromJson(const nlohmann::json& json, DateCoding coding);

} // namespace ruvo

template <>
struct std::hash<ruvo::ProcessReference> {
    size_t operator()(const ruvo::ProcessReference& r) const noexcept {
        return ruvo::hashValues(r.pid, r.startDate.secondsSince1970);
    }
};
