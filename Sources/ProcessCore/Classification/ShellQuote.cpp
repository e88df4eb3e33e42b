#include "ProcessCore/Classification/ShellQuote.h"

#include <array>

namespace ruvo {
namespace {

const std::array<bool, 256>& safeBytes() {
    static const std::array<bool, 256> table = [] {
        std::array<bool, 256> t{};
        for (char c : ShellQuote::safe) t[static_cast<unsigned char>(c)] = true;
        return t;
    }();
    return table;
}

} // namespace

std::string ShellQuote::quote(std::string_view word) {
    if (word.empty()) return "''";
    const auto& table = safeBytes();
    bool allSafe = true;
    for (unsigned char c : word) {
        if (!table[c]) {
            allSafe = false;
            break;
        }
    }
    if (allSafe) return std::string(word);
    // Quotes are replaced byte by byte: a quote that a combining mark follows still ends the
    // quoted text for the shell, so it must be escaped like any other.
    std::string out;
    out.reserve(word.size() + 2);
    out += '\'';
    for (char c : word) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    out += '\'';
    return out;
}

std::string ShellQuote::join(const std::vector<std::string>& words) {
    std::string out;
    for (size_t i = 0; i < words.size(); ++i) {
        if (i > 0) out += ' ';
        out += quote(words[i]);
    }
    return out;
}

} // namespace ruvo
