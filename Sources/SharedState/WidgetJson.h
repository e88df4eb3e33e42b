#pragma once

#include "Base/Date.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace ruvo {

// The one JSON form of every file in the shared container: compact, dates as seconds since 1970,
// absent optionals left out, and strict reading: a missing required key, a value of the wrong kind
// or an unknown enumeration text fails the whole document.
struct WidgetJson {
    class DecodingError : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };
    // A value JSON cannot carry: a date that is not a finite number.
    class EncodingError : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };

    // Seconds since 1970; throws EncodingError for NaN or infinity, which would otherwise be
    // written as null and make the whole file unreadable.
    static double encodeDate(Date date, const char* key);

    // Compact text. Bytes that are not UTF-8 (titles taken from process arguments can hold
    // them) become U+FFFD instead of failing the whole file.
    static std::string dump(const nlohmann::json& json);

    // Parses and converts with the record's from_json; every failure is a DecodingError.
    template <class T>
    static T decode(std::string_view text) {
        try {
            return nlohmann::json::parse(text).get<T>();
        } catch (const nlohmann::json::exception& error) {
            throw DecodingError(error.what());
        }
    }

    // Field readers for from_json. `required*` throw DecodingError when the key is missing or
    // null or of the wrong kind; `optional*` give absent for a missing or null key and throw for
    // the wrong kind.
    static const nlohmann::json& object(const nlohmann::json& json);
    static const nlohmann::json* field(const nlohmann::json& object, const char* key);
    static const nlohmann::json& required(const nlohmann::json& object, const char* key);

    static std::string requiredString(const nlohmann::json& object, const char* key);
    static bool requiredBool(const nlohmann::json& object, const char* key);
    static int64_t requiredInteger(const nlohmann::json& object, const char* key);
    static Date requiredDate(const nlohmann::json& object, const char* key);

    static std::optional<std::string> optionalString(const nlohmann::json& object, const char* key);
    static std::optional<bool> optionalBool(const nlohmann::json& object, const char* key);
    static std::optional<Date> optionalDate(const nlohmann::json& object, const char* key);

    // A whole number within [minimum, maximum]; an integral value written with a fraction (3.0)
    // is accepted, 3.5 is not.
    static int64_t integer(const nlohmann::json& value, const char* key, int64_t minimum, int64_t maximum);
    static Date date(const nlohmann::json& value, const char* key);
    static std::string string(const nlohmann::json& value, const char* key);
};

} // namespace ruvo
