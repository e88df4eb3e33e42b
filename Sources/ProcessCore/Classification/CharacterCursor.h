#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

namespace ruvo {

// The user-perceived characters of a text, as UnicodeText::characters splits it, one at a time and
// none held, so a long text costs no list of them. Two ASCII bytes in a row are two characters (a
// carriage return and line feed one) whatever surrounds them, so ASCII steps a byte at a time and
// ICU's character breaks are asked only next to other text.
class CharacterCursor {
public:
    // `text` must outlive the cursor.
    explicit CharacterCursor(std::string_view text);
    ~CharacterCursor();
    CharacterCursor(const CharacterCursor&) = delete;
    CharacterCursor& operator=(const CharacterCursor&) = delete;

    // The next character; empty once every one has been given.
    std::string_view next() {
        const size_t start = position_;
        if (start >= text_.size()) return {};
        if (isASCII(start) && (start + 1 == text_.size() || isASCII(start + 1))) {
            position_ = start + (text_[start] == '\r' && start + 1 < text_.size() && text_[start + 1] == '\n' ? 2 : 1);
            return text_.substr(start, position_ - start);
        }
        return nextBeside(start);
    }
    // The text's last character, wherever the cursor stands; empty for an empty text.
    std::string_view last();

private:
    class Breaks;
    Breaks& breaks();
    bool isASCII(size_t offset) const { return static_cast<unsigned char>(text_[offset]) < 0x80; }
    // next() where the character starts or ends beside other text than ASCII.
    std::string_view nextBeside(size_t start);

    std::string_view text_;
    size_t position_ = 0;
    std::unique_ptr<Breaks> breaks_; // made at the first character that is not plain ASCII
};

} // namespace ruvo
