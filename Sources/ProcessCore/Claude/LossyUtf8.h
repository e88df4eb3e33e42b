#pragma once

#include <string>
#include <string_view>

namespace ruvo {

// The bytes as UTF-8 with every maximal invalid subpart replaced by U+FFFD.
std::string decodeUtf8Lossy(std::string_view bytes);

} // namespace ruvo
