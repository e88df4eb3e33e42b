/*
 * Implements the shared files' compact text output and the conversions between Date and a JSON
 * number of seconds since 1970.
 */
#include "SharedState/WidgetJson.h"

#include <cmath>

namespace ruvo::WidgetJson {

std::string dump(const nlohmann::json& json) {
    // Indent -1 gives single-line output, ensure_ascii false keeps non-ASCII characters as UTF-8,
    // and the replace handler substitutes invalid bytes.
    return json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

double encodeDate(Date date, const char* key) {
    if (!std::isfinite(date.secondsSince1970))
        throw EncodingError(std::string("\"") + key + "\": the date is not a finite number");
    return date.secondsSince1970;
}

// The key only labels the error when the value is not a number.
Date date(const nlohmann::json& value, const char* key) { return Date{WidgetFields::number(value, key)}; }

Date requiredDate(const nlohmann::json& object, const char* key) {
    return date(WidgetFields::required(object, key), key);
}

std::optional<Date> optionalDate(const nlohmann::json& object, const char* key) {
    const nlohmann::json* value = WidgetFields::optional(object, key);
    if (!value) return std::nullopt;
    return date(*value, key);
}

} // namespace ruvo::WidgetJson
