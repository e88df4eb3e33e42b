#include "Persistence/StoreJson.h"

#include <cmath>

namespace ruvo {
namespace {

[[noreturn]] void fail(const char* key, const char* problem) {
    throw StoreDecodingError(std::string("\"") + key + "\": " + problem);
}

} // namespace

const nlohmann::json& StoreJson::object(const nlohmann::json& json, const char* what) {
    if (!json.is_object()) fail(what, "not an object");
    return json;
}

const nlohmann::json* StoreJson::optional(const nlohmann::json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return nullptr;
    return &*it;
}

const nlohmann::json& StoreJson::required(const nlohmann::json& object, const char* key) {
    const nlohmann::json* value = optional(object, key);
    if (!value) fail(key, "missing");
    return *value;
}

std::string StoreJson::string(const nlohmann::json& value, const char* key) {
    if (!value.is_string()) fail(key, "not a string");
    return value.get<std::string>();
}

std::optional<std::string> StoreJson::optionalString(const nlohmann::json& object, const char* key) {
    const nlohmann::json* value = optional(object, key);
    if (!value) return std::nullopt;
    return string(*value, key);
}

std::vector<std::string> StoreJson::strings(const nlohmann::json& value, const char* key) {
    if (!value.is_array()) fail(key, "not an array");
    std::vector<std::string> out;
    out.reserve(value.size());
    for (const auto& element : value) out.push_back(string(element, key));
    return out;
}

Date StoreJson::date(const nlohmann::json& value, const char* key) {
    if (!value.is_number()) fail(key, "not a number");
    return decodeDate(value.get<double>(), dateCoding);
}

bool StoreJson::boolean(const nlohmann::json& value, const char* key) {
    if (!value.is_boolean()) fail(key, "not true or false");
    return value.get<bool>();
}

int64_t StoreJson::integer(const nlohmann::json& value, const char* key) {
    if (value.is_number_unsigned()) {
        auto number = value.get<uint64_t>();
        if (number > static_cast<uint64_t>(INT64_MAX)) fail(key, "out of range");
        return static_cast<int64_t>(number);
    }
    if (value.is_number_integer()) return value.get<int64_t>();
    if (value.is_number_float()) {
        // 3.0 is still the integer 3; 3.5 is not.
        double number = value.get<double>();
        if (std::trunc(number) == number && number >= -9.2233720368547758e18 && number < 9.2233720368547758e18)
            return static_cast<int64_t>(number);
    }
    fail(key, "not an integer");
}

nlohmann::json StoreJson::encode(Date date) {
    double seconds = encodeDate(date, dateCoding);
    // JSON has no NaN or infinity; nlohmann would write null, which makes the whole document unreadable.
    return std::isfinite(seconds) ? seconds : 0.0;
}

} // namespace ruvo
