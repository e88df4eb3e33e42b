/*
 * Wraps an ICU collator for the interface language (pt-BR or en), falling back to the root locale.
 * It sets secondary strength and numeric ordering. When no collator can be created, collator_
 * stays null, and sortKey and compare use plain byte order instead. sortKey sizes its buffer in at
 * most two calls.
 */
#include "Base/NameCollator.h"

#include <unicode/coll.h>
#include <unicode/unistr.h>

namespace ruvo {

struct NameCollator::Collator {
    std::unique_ptr<icu::Collator> icu;
};

NameCollator::NameCollator(Language language) {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale locale = language == Language::portuguese ? icu::Locale("pt", "BR") : icu::Locale("en");
    std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(locale, status));
    // A failed or missing locale-specific collator is replaced by the root collation before giving
    // up.
    if (U_FAILURE(status) || !collator) {
        status = U_ZERO_ERROR;
        collator.reset(icu::Collator::createInstance(icu::Locale::getRoot(), status));
    }
    // Returning here leaves collator_ null, and every later call uses the byte-order fallback.
    if (!collator || U_FAILURE(status)) return;
    // Accents count, letter case does not; digits compare as numbers.
    collator->setStrength(icu::Collator::SECONDARY);
    status = U_ZERO_ERROR;
    collator->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
    collator_ = std::make_unique<Collator>(Collator{std::move(collator)});
}

NameCollator::~NameCollator() = default;

std::string NameCollator::sortKey(std::string_view name) const {
    if (!collator_) return std::string(name);
    icu::UnicodeString text =
        icu::UnicodeString::fromUTF8(icu::StringPiece(name.data(), static_cast<int32_t>(name.size())));
    // Tries a 64-byte buffer first. getSortKey returns the full length it needs, including the
    // final zero, so a longer key (say 80 bytes) is fetched again into a buffer of exactly that
    // size.
    std::string key(64, '\0');
    int32_t length =
        collator_->icu->getSortKey(text, reinterpret_cast<uint8_t*>(key.data()), static_cast<int32_t>(key.size()));
    if (length > static_cast<int32_t>(key.size())) {
        key.resize(static_cast<size_t>(length));
        length = collator_->icu->getSortKey(text, reinterpret_cast<uint8_t*>(key.data()), length);
    }
    // The key ends with a zero byte that takes no part in the order.
    key.resize(length > 0 ? static_cast<size_t>(length - 1) : 0);
    return key;
}

int NameCollator::compare(std::string_view a, std::string_view b) const {
    if (!collator_) return a.compare(b);
    UErrorCode status = U_ZERO_ERROR;
    auto result = collator_->icu->compareUTF8(icu::StringPiece(a.data(), static_cast<int32_t>(a.size())),
                                              icu::StringPiece(b.data(), static_cast<int32_t>(b.size())), status);
    // On an ICU failure the result falls back to byte order, the same order used without a
    // collator.
    if (U_FAILURE(status)) return a.compare(b);
    return result;
}

} // namespace ruvo
