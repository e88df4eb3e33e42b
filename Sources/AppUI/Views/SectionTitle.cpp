/*
 * Builds a caption whose text is looked up by key in the language fixed at construction, with
 * CollapsibleTitle's caption margins.
 */
#include "AppUI/Views/SectionTitle.h"

#include "AppUI/Views/CollapsibleTitle.h"

namespace ruvo {

SectionTitle::SectionTitle(std::string_view key, Language language, QWidget* parent)
    : ViewTextLine(Look::TextStyle::sectionTitle, ViewTextLine::Tone::tertiary, parent), language_(language) {
    setContentsMargins(CollapsibleTitle::captionMargins());
    setKey(key);
}

void SectionTitle::setKey(std::string_view key) { setText(Localization::text(key, language_)); }

} // namespace ruvo
