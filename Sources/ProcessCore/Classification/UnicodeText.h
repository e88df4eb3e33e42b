#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ruvo {

// The few Unicode questions that command words raise: user-perceived characters (extended
// grapheme clusters), letters, white space and case mapping. Plain ASCII takes a fast path.
namespace UnicodeText {

// The text split into grapheme clusters; views into `text`. Invalid UTF-8 never fails.
std::vector<std::string_view> characters(std::string_view text);
size_t characterCount(std::string_view text);
// Judged by the character's first code point.
bool isLetter(std::string_view character);
bool isWhitespace(std::string_view character);
// Full, locale-independent lower-case mapping.
std::string lowercased(std::string_view text);

} // namespace UnicodeText

} // namespace ruvo
