#pragma once

#include "Base/Localization.h"
#include "Platform/Preferences.h"

#include <array>
#include <optional>
#include <string_view>

namespace ruvo {

// The user's choice of interface language; `automatic` follows the system's language.
enum class AppLanguage { automatic, portuguese, english };

inline constexpr std::array<AppLanguage, 3> allAppLanguages{AppLanguage::automatic, AppLanguage::portuguese,
                                                            AppLanguage::english};

// "", "pt-BR" or "en"; also the case's id.
std::string_view rawValue(AppLanguage language);
// Exactly one of the three raw values, else nothing.
std::optional<AppLanguage> appLanguageFromRaw(std::string_view raw);

// The stored choice: the preference "AppleLanguages", an array holding the chosen raw value, absent
// for `automatic`. A change shows at the next launch.
class AppLanguageSetting {
public:
    static constexpr std::string_view key = "AppleLanguages";

    explicit AppLanguageSetting(Preferences preferences);

    // Read from the preferences on every call: the first element of "AppleLanguages" when it is
    // exactly "pt-BR" or "en"; `automatic` for anything else.
    AppLanguage selected() const;
    // False when the preferences could not be written.
    bool setSelected(AppLanguage language);
    // `selected` as first read through this setting, the same for the rest of its life; the
    // application makes one at launch, so this is the language the running instance shows.
    AppLanguage atLaunch();

private:
    Preferences preferences_;
    std::optional<AppLanguage> atLaunch_;
};

// The language the interface shows for a choice: an explicit one as it is; `automatic` the first of
// LANGUAGE's list, else LC_ALL, LC_MESSAGES or LANG, that names Portuguese or English, and English
// when none does.
Language interfaceLanguage(AppLanguage choice);

} // namespace ruvo
