/*
 * Splits UTF-8 text into lines and trims its ends, always as views into the caller's text.
 * takeNonEmptyLine is a cursor: it skips runs of newline sequences found by newlineAt and cuts out
 * the next stretch between them. nonEmptyLines calls it until it returns empty. trimmingBlanks
 * decodes code points from both ends with the ICU UTF-8 macros, while trimmingSpacesAndTabs looks
 * only at ASCII bytes.
 */
#include "Base/LineText.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace ruvo {
namespace {

// U8_NEXT and U8_PREV yield a negative value for ill-formed bytes; the `c >= 0` test makes them
// count as not blank, so trimming stops there.
bool isBlank(UChar32 c) { return c == '\t' || (c >= 0 && u_charType(c) == U_SPACE_SEPARATOR); }

// The length of the newline sequence that starts at `i`, or 0.
size_t newlineAt(std::string_view text, size_t i) {
    // A byte past the end reads as 0, so the multi-byte checks need no separate bounds test near
    // the end of the text.
    auto byte = [&](size_t k) { return k < text.size() ? static_cast<unsigned char>(text[k]) : 0u; };
    switch (byte(i)) {
    case '\n':
    case '\v':
    case '\f': return 1;
    // CR LF is one break of two bytes, so it moves the cursor past both bytes.
    case '\r': return byte(i + 1) == '\n' ? 2 : 1;
    // These are the UTF-8 forms of U+0085 (C2 85) and of U+2028 and U+2029 (E2 80 A8/A9).
    case 0xC2: return byte(i + 1) == 0x85 ? 2 : 0;
    case 0xE2: return byte(i + 1) == 0x80 && (byte(i + 2) == 0xA8 || byte(i + 2) == 0xA9) ? 3 : 0;
    default: return 0;
    }
}

} // namespace

std::vector<std::string_view> nonEmptyLines(std::string_view text) {
    std::vector<std::string_view> lines;
    // An empty result means no line is left, because takeNonEmptyLine skips break runs and returns
    // empty only when nothing else remains.
    for (std::string_view line = takeNonEmptyLine(text); !line.empty(); line = takeNonEmptyLine(text))
        lines.push_back(line);
    return lines;
}

std::string_view takeNonEmptyLine(std::string_view& text) {
    size_t start = 0;
    for (size_t i = 0; i < text.size();) {
        size_t length = newlineAt(text, i);
        if (length == 0) {
            ++i;
            continue;
        }
        // Only a non-empty stretch is returned; a break that follows another break just moves
        // `start` past it. For example, "a\n\nb" yields "a" and then "b".
        if (i > start) {
            std::string_view line = text.substr(start, i - start);
            text.remove_prefix(i + length);
            return line;
        }
        i += length;
        start = i;
    }
    // The last line has no break after it; it is empty when the text ended in breaks or held
    // nothing.
    std::string_view line = text.substr(start);
    text.remove_prefix(text.size());
    return line;
}

std::string_view trimmingBlanks(std::string_view text) {
    const auto* data = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    int32_t start = 0;
    while (start < length) {
        int32_t next = start;
        UChar32 c = 0;
        U8_NEXT(data, next, length, c);
        if (!isBlank(c)) break;
        start = next;
    }
    int32_t end = length;
    while (end > start) {
        int32_t previous = end;
        UChar32 c = 0;
        // Steps back one code point, never before `start`, so the two scans cannot cross.
        U8_PREV(data, start, previous, c);
        if (!isBlank(c)) break;
        end = previous;
    }
    return text.substr(static_cast<size_t>(start), static_cast<size_t>(end - start));
}

std::string_view trimmingSpacesAndTabs(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

} // namespace ruvo
