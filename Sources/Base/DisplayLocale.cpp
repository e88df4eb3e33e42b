/*
 * Chooses the locale that views format in. The of function gives a fixed default for each
 * language. The current function keeps the user's region from the environment, but only when the
 * language code found there matches the interface language.
 */
#include "Base/DisplayLocale.h"

#include <cstdlib>
#include <string_view>

namespace ruvo {
namespace {

std::string_view languageCode(Language language) { return language == Language::english ? "en" : "pt"; }

// "en_GB.UTF-8@euro" -> "en_GB"; "C" and "POSIX" name no language.
std::string localeName(std::string_view setting) {
    setting = setting.substr(0, setting.find_first_of(".@"));
    if (setting == "C" || setting == "POSIX") return {};
    return std::string(setting);
}

std::string userLocale() {
    // The first variable that is set and not empty decides, even when it names no language:
    // LC_ALL=C gives an empty name, and LANG is then never consulted.
    for (const char* variable : {"LC_ALL", "LC_NUMERIC", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value && *value) return localeName(value);
    }
    return {};
}

} // namespace

DisplayLocale DisplayLocale::of(Language language) {
    return {language, language == Language::english ? "en_US" : "pt_BR"};
}

DisplayLocale DisplayLocale::current(Language language) {
    std::string user = userLocale();
    std::string_view code = languageCode(language);
    // The user locale must start with the code, then either end or go on with '_'. So 'en_GB'
    // matches English, while 'eng' does not. A bare 'en' matches but has no region, so it falls
    // through to of.
    bool sameLanguage = user.size() >= code.size() && std::string_view(user).substr(0, code.size()) == code &&
                        (user.size() == code.size() || user[code.size()] == '_');
    if (sameLanguage && user.size() > code.size()) return {language, user};
    return of(language);
}

} // namespace ruvo
