#pragma once

#include <string>
#include <string_view>

// Percent-encoding of text for URLs: ASCII letters and digits always stay, so do the punctuation
// characters the caller allows; every other byte (UTF-8 bytes included) becomes "%XX" with
// upper-case hex digits.
namespace ruvo::PercentEncoding {

// The unreserved punctuation of URIs: what a single path segment or query value keeps.
inline constexpr std::string_view unreservedPunctuation = "-._~";
// What a URL path keeps besides letters and digits ("/" included).
inline constexpr std::string_view pathPunctuation = "!$&'()*+,-./:=@_~";

std::string encoded(std::string_view text, std::string_view keptPunctuation);

} // namespace ruvo::PercentEncoding
