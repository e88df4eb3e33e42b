#pragma once

#include <string>
#include <string_view>

// UTF-8 checks and repair, by the Unicode rule of maximal subparts: each ill-formed sequence
// (a stray continuation byte, a truncated sequence, an overlong form, a surrogate, a point past
// U+10FFFF) becomes one U+FFFD, and decoding goes on at the byte that broke it.
namespace ruvo::Utf8 {

inline constexpr std::string_view replacementCharacter = "\xEF\xBF\xBD";

bool isValid(std::string_view bytes);

// The bytes with every ill-formed sequence replaced by U+FFFD; valid input comes back unchanged.
std::string repaired(std::string_view bytes);

} // namespace ruvo::Utf8
