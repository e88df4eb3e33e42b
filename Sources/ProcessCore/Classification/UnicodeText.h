#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ruvo {

// The few Unicode questions that command words raise: user-perceived characters (extended
// grapheme clusters), letters, white space and case mapping. Plain ASCII takes a fast path.
class UnicodeText {
public:
    UnicodeText() = delete;

    // The text split into grapheme clusters; views into `text`. Invalid UTF-8 never fails.
    static std::vector<std::string_view> characters(std::string_view text);
    static size_t characterCount(std::string_view text);
    // Judged by the character's first code point.
    static bool isLetter(std::string_view character);
    static bool isWhitespace(std::string_view character);
    // Full, locale-independent lower-case mapping.
    static std::string lowercased(std::string_view text);
};

} // namespace ruvo
