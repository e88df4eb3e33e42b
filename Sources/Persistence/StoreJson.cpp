#include "Persistence/StoreJson.h"

#include <cmath>

namespace ruvo::StoreJson {

Date date(const nlohmann::json& value, const char* key) {
    return decodeDate(StoreFields::number(value, key), dateCoding);
}

nlohmann::json encode(Date date) {
    double seconds = encodeDate(date, dateCoding);
    // JSON has no NaN or infinity; nlohmann would write null, which makes the whole document unreadable.
    return std::isfinite(seconds) ? seconds : 0.0;
}

} // namespace ruvo::StoreJson
