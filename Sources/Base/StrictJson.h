#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ruvo {

// The strict JSON rules written once: a value has the kind asked for or the read fails; missing and
// null both mean "not there"; a number read as a whole number may be spelled 80.0 or 8e1 but not
// 80.5, and must fit (1e19 does not fit 64 bits).
namespace StrictJsonRules {

enum class WholeNumber { ok, notANumber, notWhole, outOfRange };

// Reads a whole number within [minimum, maximum] into `out`; what is wrong otherwise.
WholeNumber wholeNumber(const nlohmann::json& value, int64_t minimum, int64_t maximum, int64_t& out);

// The member `key` of `object`; null when it is missing or JSON null.
const nlohmann::json* member(const nlohmann::json& object, const char* key);

} // namespace StrictJsonRules

// Field readers for from_json code, each failing with `Error`, constructed from a message naming
// the key ("\"port\": not a whole number"). One alias per document type:
//     using Json = StrictJson<StoreDecodingError>;
// A class rather than a namespace only because a namespace cannot take the error type.
template <class Error>
class StrictJson {
public:
    StrictJson() = delete;

    [[noreturn]] static void fail(std::string_view key, std::string_view problem) {
        std::string message = "\"";
        message.append(key).append("\": ").append(problem);
        throw Error(message);
    }

    static const nlohmann::json& object(const nlohmann::json& json, const char* what) {
        if (!json.is_object()) fail(what, "not an object");
        return json;
    }
    static const nlohmann::json* optional(const nlohmann::json& object, const char* key) {
        return StrictJsonRules::member(object, key);
    }
    static const nlohmann::json& required(const nlohmann::json& object, const char* key) {
        const nlohmann::json* value = optional(object, key);
        if (!value) fail(key, "missing");
        return *value;
    }

    // Values: `key` only names the value in the message.
    static std::string string(const nlohmann::json& value, const char* key) {
        if (!value.is_string()) fail(key, "not a string");
        return value.get<std::string>();
    }
    static bool boolean(const nlohmann::json& value, const char* key) {
        if (!value.is_boolean()) fail(key, "not true or false");
        return value.get<bool>();
    }
    static double number(const nlohmann::json& value, const char* key) {
        if (!value.is_number()) fail(key, "not a number");
        return value.get<double>();
    }
    static int64_t integer(const nlohmann::json& value, const char* key,
                           int64_t minimum = std::numeric_limits<int64_t>::min(),
                           int64_t maximum = std::numeric_limits<int64_t>::max()) {
        int64_t out = 0;
        switch (StrictJsonRules::wholeNumber(value, minimum, maximum, out)) {
        case StrictJsonRules::WholeNumber::ok: return out;
        case StrictJsonRules::WholeNumber::notANumber: fail(key, "not a number");
        case StrictJsonRules::WholeNumber::notWhole: fail(key, "not a whole number");
        case StrictJsonRules::WholeNumber::outOfRange: fail(key, "out of range");
        }
        fail(key, "not a number");
    }
    static std::vector<std::string> strings(const nlohmann::json& value, const char* key) {
        if (!value.is_array()) fail(key, "not an array");
        std::vector<std::string> out;
        out.reserve(value.size());
        for (const auto& element : value) out.push_back(string(element, key));
        return out;
    }

    // Members of an object: `required*` fail when the key is missing or null, `optional*` give
    // absent then; both fail for a value of the wrong kind.
    static std::string requiredString(const nlohmann::json& object, const char* key) {
        return string(required(object, key), key);
    }
    static bool requiredBool(const nlohmann::json& object, const char* key) {
        return boolean(required(object, key), key);
    }
    static int64_t requiredInteger(const nlohmann::json& object, const char* key,
                                   int64_t minimum = std::numeric_limits<int64_t>::min(),
                                   int64_t maximum = std::numeric_limits<int64_t>::max()) {
        return integer(required(object, key), key, minimum, maximum);
    }
    static double requiredNumber(const nlohmann::json& object, const char* key) {
        return number(required(object, key), key);
    }
    static std::optional<std::string> optionalString(const nlohmann::json& object, const char* key) {
        const nlohmann::json* value = optional(object, key);
        if (!value) return std::nullopt;
        return string(*value, key);
    }
    static std::optional<bool> optionalBool(const nlohmann::json& object, const char* key) {
        const nlohmann::json* value = optional(object, key);
        if (!value) return std::nullopt;
        return boolean(*value, key);
    }
    static std::optional<int64_t> optionalInteger(const nlohmann::json& object, const char* key,
                                                  int64_t minimum = std::numeric_limits<int64_t>::min(),
                                                  int64_t maximum = std::numeric_limits<int64_t>::max()) {
        const nlohmann::json* value = optional(object, key);
        if (!value) return std::nullopt;
        return integer(*value, key, minimum, maximum);
    }

    // An enumeration written as its raw text; `fromRaw` gives absent for a text it does not know,
    // which fails like a value of the wrong kind.
    template <class FromRaw>
    static auto requiredRawValue(const nlohmann::json& object, const char* key, FromRaw fromRaw) {
        std::string raw = requiredString(object, key);
        auto value = fromRaw(raw);
        if (!value) fail(key, "unknown value \"" + raw + "\"");
        return *value;
    }
    template <class FromRaw>
    static auto optionalRawValue(const nlohmann::json& object, const char* key, FromRaw fromRaw)
        -> decltype(fromRaw(std::string_view())) {
        std::optional<std::string> raw = optionalString(object, key);
        if (!raw) return std::nullopt;
        auto value = fromRaw(*raw);
        if (!value) fail(key, "unknown value \"" + *raw + "\"");
        return value;
    }
};

} // namespace ruvo
