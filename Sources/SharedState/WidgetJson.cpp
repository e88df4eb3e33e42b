#include "SharedState/WidgetJson.h"

#include <cmath>
#include <limits>

namespace ruvo {
namespace {

[[noreturn]] void fail(const char* key, const char* what) {
    throw WidgetJson::DecodingError(std::string("\"") + key + "\": " + what);
}

} // namespace

std::string WidgetJson::dump(const nlohmann::json& json) {
    return json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

double WidgetJson::encodeDate(Date date, const char* key) {
    if (!std::isfinite(date.secondsSince1970))
        throw EncodingError(std::string("\"") + key + "\": the date is not a finite number");
    return date.secondsSince1970;
}

const nlohmann::json& WidgetJson::object(const nlohmann::json& json) {
    if (!json.is_object()) throw DecodingError("expected a JSON object");
    return json;
}

const nlohmann::json* WidgetJson::field(const nlohmann::json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return nullptr;
    return &*it;
}

const nlohmann::json& WidgetJson::required(const nlohmann::json& object, const char* key) {
    const nlohmann::json* value = field(object, key);
    if (!value) fail(key, "missing");
    return *value;
}

std::string WidgetJson::string(const nlohmann::json& value, const char* key) {
    if (!value.is_string()) fail(key, "expected a string");
    return value.get<std::string>();
}

int64_t WidgetJson::integer(const nlohmann::json& value, const char* key, int64_t minimum, int64_t maximum) {
    if (value.is_number_unsigned()) {
        auto number = value.get<uint64_t>();
        if (number > static_cast<uint64_t>(maximum)) fail(key, "out of range");
        auto signedNumber = static_cast<int64_t>(number);
        if (signedNumber < minimum) fail(key, "out of range");
        return signedNumber;
    }
    if (value.is_number_integer()) {
        auto number = value.get<int64_t>();
        if (number < minimum || number > maximum) fail(key, "out of range");
        return number;
    }
    if (value.is_number_float()) {
        double number = value.get<double>();
        // 2^63 is the first double past the signed range; below it every integral double converts exactly.
        if (!std::isfinite(number) || std::trunc(number) != number || number < -9223372036854775808.0 ||
            number >= 9223372036854775808.0)
            fail(key, "expected a whole number");
        auto whole = static_cast<int64_t>(number);
        if (whole < minimum || whole > maximum) fail(key, "out of range");
        return whole;
    }
    fail(key, "expected a number");
}

Date WidgetJson::date(const nlohmann::json& value, const char* key) {
    if (!value.is_number()) fail(key, "expected a number of seconds");
    return Date{value.get<double>()};
}

std::string WidgetJson::requiredString(const nlohmann::json& object, const char* key) {
    return string(required(object, key), key);
}

bool WidgetJson::requiredBool(const nlohmann::json& object, const char* key) {
    const nlohmann::json& value = required(object, key);
    if (!value.is_boolean()) fail(key, "expected true or false");
    return value.get<bool>();
}

int64_t WidgetJson::requiredInteger(const nlohmann::json& object, const char* key) {
    return integer(required(object, key), key, std::numeric_limits<int64_t>::min(),
                   std::numeric_limits<int64_t>::max());
}

Date WidgetJson::requiredDate(const nlohmann::json& object, const char* key) {
    return date(required(object, key), key);
}

std::optional<std::string> WidgetJson::optionalString(const nlohmann::json& object, const char* key) {
    const nlohmann::json* value = field(object, key);
    if (!value) return std::nullopt;
    return string(*value, key);
}

std::optional<bool> WidgetJson::optionalBool(const nlohmann::json& object, const char* key) {
    const nlohmann::json* value = field(object, key);
    if (!value) return std::nullopt;
    if (!value->is_boolean()) fail(key, "expected true or false");
    return value->get<bool>();
}

std::optional<Date> WidgetJson::optionalDate(const nlohmann::json& object, const char* key) {
    const nlohmann::json* value = field(object, key);
    if (!value) return std::nullopt;
    return date(*value, key);
}

} // namespace ruvo
