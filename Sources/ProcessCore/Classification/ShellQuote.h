#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ruvo {

// Shell text that a POSIX shell reads back as exactly the given words.
class ShellQuote {
public:
    ShellQuote() = delete;

    // The 72 characters that never need quoting.
    static constexpr std::string_view safe =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-./:=@%+,";

    // Unchanged when every character is safe; otherwise single-quoted, each ' written as '\''.
    static std::string quote(std::string_view word);
    // Each word quoted, joined by one space.
    static std::string join(const std::vector<std::string>& words);
};

} // namespace ruvo
