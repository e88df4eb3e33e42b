#pragma once

#include "Base/Date.h"

#include <optional>
#include <string>
#include <string_view>

namespace ruvo {

// "2026-03-07T12:30:05.123Z" or with an offset "+02:00"/"+0200"; fractional seconds optional.
std::optional<Date> parseIso8601(std::string_view text, bool allowFractionalSeconds = true);
// UTC, "Z", with milliseconds when `fractional`.
std::string formatIso8601(Date date, bool fractional = false);

} // namespace ruvo
