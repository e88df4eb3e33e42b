#pragma once

#include "Base/Utf8.h"

namespace ruvo {

// Kept only until the token ledger includes Base/Utf8.h itself; new code calls Utf8::repaired.
inline std::string decodeUtf8Lossy(std::string_view bytes) { return Utf8::repaired(bytes); }

} // namespace ruvo
