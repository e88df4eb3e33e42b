/*
 * Holds the two rules every StrictJson reader shares: turning a JSON number of any stored kind
 * into a bounded 64-bit integer, with the reason when it cannot, and finding an object member with
 * missing and null treated alike.
 */
#include "Base/StrictJson.h"

#include <cmath>

namespace ruvo::StrictJsonRules {

WholeNumber wholeNumber(const nlohmann::json& value, int64_t minimum, int64_t maximum, int64_t& out) {
    if (value.is_number_unsigned()) {
        auto number = value.get<uint64_t>();
        // Unsigned values above the signed maximum, such as 18446744073709551615, would wrap in
        // the cast below, so they are rejected here.
        if (number > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return WholeNumber::outOfRange;
        out = static_cast<int64_t>(number);
    } else if (value.is_number_integer()) {
        out = value.get<int64_t>();
    } else if (value.is_number_float()) {
        double number = value.get<double>();
        // NaN and the infinities count as not whole; 80.0 and 8e1 pass, while 80.5 does not.
        if (!std::isfinite(number) || std::trunc(number) != number) return WholeNumber::notWhole;
        // 2^63 is the first double past the signed range; below it every whole double converts exactly.
        if (number < -0x1p63 || number >= 0x1p63) return WholeNumber::outOfRange;
        out = static_cast<int64_t>(number);
    } else {
        return WholeNumber::notANumber;
    }
    // The bounds are checked after every branch, so 70000 read with a maximum of 65535 gives
    // outOfRange.
    return out < minimum || out > maximum ? WholeNumber::outOfRange : WholeNumber::ok;
}

const nlohmann::json* member(const nlohmann::json& object, const char* key) {
    if (!object.is_object()) return nullptr;
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return nullptr;
    return &*it;
}

} // namespace ruvo::StrictJsonRules
