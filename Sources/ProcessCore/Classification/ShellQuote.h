#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ruvo {

// Shell text that a POSIX shell reads back as exactly the given words.
namespace ShellQuote {

// The 72 characters that never need quoting.
inline constexpr std::string_view safe = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-./:=@%+,";

// Unchanged when every character is safe; otherwise single-quoted, each ' written as '\''.
std::string quote(std::string_view word);
// Each word quoted, joined by one space.
std::string join(const std::vector<std::string>& words);

} // namespace ShellQuote

} // namespace ruvo
