/*
 * Answers grapheme, letter, white-space and case questions about UTF-8 text with ICU, taking a
 * byte loop when the text is plain ASCII. characters() splits text with a per-thread, root-locale
 * character break iterator. It falls back to code points when ICU cannot be set up. characterCount
 * reuses characters() for non-ASCII text. isLetter and isWhitespace look only at the first code
 * point of what they are given.
 */
#include "ProcessCore/Classification/UnicodeText.h"

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

#include <memory>

namespace ruvo {
namespace {

bool isASCII(std::string_view text) {
    for (unsigned char c : text)
        if (c >= 0x80) return false;
    return true;
}

// Decodes one code point; an empty or malformed start yields a negative value, which the property
// checks treat as a no.
UChar32 firstCodePoint(std::string_view text) {
    if (text.empty()) return U_SENTINEL;
    int32_t offset = 0;
    UChar32 c = 0;
    U8_NEXT(reinterpret_cast<const uint8_t*>(text.data()), offset, static_cast<int32_t>(text.size()), c);
    return c;
}

// Creating a break iterator costs far more than using one, so each thread keeps its own.
icu::BreakIterator* characterIterator() {
    // A failed creation leaves a null iterator, which characters() turns into the code-point
    // fallback.
    thread_local std::unique_ptr<icu::BreakIterator> iterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> made(
            icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status)) made.reset();
        return made;
    }();
    return iterator.get();
}

} // namespace

std::vector<std::string_view> UnicodeText::characters(std::string_view text) {
    std::vector<std::string_view> out;
    if (isASCII(text)) {
        out.reserve(text.size());
        for (size_t i = 0; i < text.size(); ++i) {
            // In ASCII the only multi-byte grapheme is CR LF, kept as one character, so "a\r\nb"
            // gives three pieces.
            size_t length = text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n' ? 2 : 1;
            out.push_back(text.substr(i, length));
            i += length - 1;
        }
        return out;
    }
    icu::BreakIterator* iterator = characterIterator();
    UErrorCode status = U_ZERO_ERROR;
    UText* utext = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
    if (iterator == nullptr || U_FAILURE(status)) {
        if (utext) utext_close(utext);
        // Without ICU, fall back to code points so nothing is lost.
        int32_t offset = 0;
        const auto length = static_cast<int32_t>(text.size());
        while (offset < length) {
            int32_t start = offset;
            UChar32 c = 0;
            // U8_NEXT advances at least one byte even over malformed input, so the loop ends and
            // every byte lands in some piece.
            U8_NEXT(reinterpret_cast<const uint8_t*>(text.data()), offset, length, c);
            (void)c;
            out.push_back(text.substr(static_cast<size_t>(start), static_cast<size_t>(offset - start)));
        }
        return out;
    }
    // The UText wraps the UTF-8 bytes directly, so the boundaries are byte offsets and slice text
    // as it is.
    iterator->setText(utext, status);
    int32_t start = iterator->first();
    for (int32_t end = iterator->next(); end != icu::BreakIterator::DONE; start = end, end = iterator->next())
        out.push_back(text.substr(static_cast<size_t>(start), static_cast<size_t>(end - start)));
    utext_close(utext);
    return out;
}

size_t UnicodeText::characterCount(std::string_view text) {
    if (isASCII(text)) {
        size_t count = text.size();
        // Counts each CR LF pair once, matching characters() without building the vector.
        for (size_t i = 0; i + 1 < text.size(); ++i)
            if (text[i] == '\r' && text[i + 1] == '\n') --count;
        return count;
    }
    return characters(text).size();
}

bool UnicodeText::isLetter(std::string_view character) {
    UChar32 c = firstCodePoint(character);
    // Uses the Unicode Alphabetic property, so letters of any script count.
    return c >= 0 && u_hasBinaryProperty(c, UCHAR_ALPHABETIC);
}

bool UnicodeText::isWhitespace(std::string_view character) {
    UChar32 c = firstCodePoint(character);
    return c >= 0 && u_hasBinaryProperty(c, UCHAR_WHITE_SPACE);
}

std::string UnicodeText::lowercased(std::string_view text) {
    if (isASCII(text)) {
        std::string out(text);
        for (char& c : out)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        return out;
    }
    icu::UnicodeString unicode =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    // Root locale: no language-specific rules apply, and the result may differ in length from the
    // input.
    unicode.toLower(icu::Locale::getRoot());
    std::string out;
    unicode.toUTF8String(out);
    return out;
}

} // namespace ruvo
