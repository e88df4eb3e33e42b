#include "ProcessCore/Classification/CharacterCursor.h"

#include <unicode/brkiter.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

#include <cstdint>
#include <limits>

namespace ruvo {
namespace {

// Creating a break iterator costs far more than using one, so each thread keeps one for the cursors
// it walks; a cursor made while another walks gets one of its own.
struct SharedIterator {
    std::unique_ptr<icu::BreakIterator> iterator;
    bool inUse = false;
};

std::unique_ptr<icu::BreakIterator> newCharacterIterator() {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> made(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status)) made.reset();
    return made;
}

} // namespace

// ICU's character boundaries over the whole text; without ICU (or past its 32-bit offsets), code points.
class CharacterCursor::Breaks {
public:
    explicit Breaks(std::string_view text) : text_(text) {
        if (text.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max())) return;
        thread_local SharedIterator shared;
        if (!shared.inUse) {
            if (!shared.iterator) shared.iterator = newCharacterIterator();
            if (shared.iterator) {
                shared_ = &shared;
                shared.inUse = true;
                iterator_ = shared.iterator.get();
            }
        }
        if (!iterator_) {
            owned_ = newCharacterIterator();
            iterator_ = owned_.get();
        }
        if (!iterator_) return;
        UErrorCode status = U_ZERO_ERROR;
        utext_openUTF8(&utext_, text.data(), static_cast<int64_t>(text.size()), &status);
        if (U_SUCCESS(status)) iterator_->setText(&utext_, status);
        if (U_FAILURE(status)) release();
    }
    ~Breaks() {
        release();
        utext_close(&utext_);
    }
    Breaks(const Breaks&) = delete;
    Breaks& operator=(const Breaks&) = delete;

    // The first boundary after `offset`, itself a boundary.
    size_t following(size_t offset) {
        if (iterator_) {
            int32_t end = iterator_->following(static_cast<int32_t>(offset));
            return end == icu::BreakIterator::DONE ? text_.size() : static_cast<size_t>(end);
        }
        const auto* bytes = reinterpret_cast<const uint8_t*>(text_.data());
        U8_FWD_1(bytes, offset, text_.size());
        return offset;
    }

    // The last boundary before the end of the text.
    size_t lastStart() {
        if (iterator_) {
            int32_t start = iterator_->preceding(static_cast<int32_t>(text_.size()));
            return start == icu::BreakIterator::DONE ? 0 : static_cast<size_t>(start);
        }
        // The code point that ends the text: at most three continuation bytes back to the byte that leads them.
        const auto* bytes = reinterpret_cast<const uint8_t*>(text_.data());
        const size_t size = text_.size();
        size_t start = size - 1;
        while (start > 0 && size - start < 4 && U8_IS_TRAIL(bytes[start])) --start;
        size_t end = start;
        U8_FWD_1(bytes, end, size);
        return end == size ? start : size - 1;
    }

private:
    void release() {
        if (shared_) shared_->inUse = false;
        shared_ = nullptr;
        iterator_ = nullptr;
        owned_.reset();
    }

    std::string_view text_;
    UText utext_ = UTEXT_INITIALIZER;
    icu::BreakIterator* iterator_ = nullptr;
    SharedIterator* shared_ = nullptr;
    std::unique_ptr<icu::BreakIterator> owned_;
};

CharacterCursor::CharacterCursor(std::string_view text) : text_(text) {}

CharacterCursor::~CharacterCursor() = default;

CharacterCursor::Breaks& CharacterCursor::breaks() {
    if (!breaks_) breaks_ = std::make_unique<Breaks>(text_);
    return *breaks_;
}

std::string_view CharacterCursor::nextBeside(size_t start) {
    position_ = breaks().following(start);
    return text_.substr(start, position_ - start);
}

std::string_view CharacterCursor::last() {
    const size_t size = text_.size();
    if (size == 0) return {};
    const size_t end = size - 1;
    if (isASCII(end) && (end == 0 || isASCII(end - 1)))
        return text_.substr(end > 0 && text_[end - 1] == '\r' && text_[end] == '\n' ? end - 1 : end);
    return text_.substr(breaks().lastStart());
}

} // namespace ruvo
