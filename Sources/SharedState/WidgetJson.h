#pragma once

#include "Base/Date.h"
#include "Base/StrictJson.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

// The one JSON form of every file in the shared container: compact, dates as seconds since 1970,
// absent optionals left out, and strict reading: a missing required key, a value of the wrong kind
// or an unknown enumeration text fails the whole document.
namespace ruvo::WidgetJson {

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
double encodeDate(Date date, const char* key);

// Compact text. Bytes that are not UTF-8 (titles taken from process arguments can hold
// them) become U+FFFD instead of failing the whole file.
std::string dump(const nlohmann::json& json);

// Parses and converts with the record's from_json; every failure is a DecodingError.
template <class T>
T decode(std::string_view text) {
    try {
        return nlohmann::json::parse(text).get<T>();
    } catch (const nlohmann::json::exception& error) {
        throw DecodingError(error.what());
    }
}

// Dates for from_json: `required` fails for a missing or null key, `optional` gives absent then;
// both fail for a value that is not a number.
Date date(const nlohmann::json& value, const char* key);
Date requiredDate(const nlohmann::json& object, const char* key);
std::optional<Date> optionalDate(const nlohmann::json& object, const char* key);

} // namespace ruvo::WidgetJson

namespace ruvo {

// Strict readers of the shared files' fields; every failure is a WidgetJson::DecodingError.
using WidgetFields = StrictJson<WidgetJson::DecodingError>;

} // namespace ruvo
