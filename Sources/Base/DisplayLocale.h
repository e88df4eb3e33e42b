#pragma once

#include "Base/Localization.h"

#include <string>

namespace ruvo {

// The locale the views format numbers and times in: the interface language, with the region of
// the user's own locale settings when those name the same language.
struct DisplayLocale {
    Language language = Language::portuguese;
    std::string name; // an ICU locale name such as "pt_BR" or "en_GB"

    // Brazilian Portuguese or American English, whatever the user's settings.
    static DisplayLocale of(Language language);
    // The interface language in the region of LC_ALL, LC_NUMERIC or LANG when their language matches.
    static DisplayLocale current(Language language);

    bool operator==(const DisplayLocale&) const = default;
};

} // namespace ruvo
