/*
 * Maps the language choice to its raw value and back, and reads and writes it as the first element
 * of the AppleLanguages array; automatic is stored as the key's absence. atLaunch caches the first
 * read, so later writes change only what selected returns. interfaceLanguage turns a choice into
 * the Language shown, asking Localization for the system language when the choice is automatic.
 */
#include "AppUI/Support/AppLanguage.h"

#include <string>

namespace ruvo {
std::string_view rawValue(AppLanguage language) {
    switch (language) {
    case AppLanguage::automatic: return "";
    case AppLanguage::portuguese: return "pt-BR";
    case AppLanguage::english: return "en";
    }
    // Reached only for a value outside the enum's cases.
    return "";
}

std::optional<AppLanguage> appLanguageFromRaw(std::string_view raw) {
    for (auto language : allAppLanguages)
        if (rawValue(language) == raw) return language;
    return std::nullopt;
}

AppLanguageSetting::AppLanguageSetting(Preferences preferences) : preferences_(std::move(preferences)) {}

AppLanguage AppLanguageSetting::selected() const {
    auto stored = preferences_.value(std::string(key));
    // A missing, non-array or empty value reads as automatic.
    if (!stored || !stored->is_array() || stored->empty()) return AppLanguage::automatic;
    for (const auto& element : *stored)
        if (!element.is_string()) return AppLanguage::automatic;
    auto first = stored->front().get<std::string>();
    // Only the two explicit languages are matched; anything else falls through to automatic.
    for (auto language : {AppLanguage::portuguese, AppLanguage::english})
        if (rawValue(language) == first) return language;
    return AppLanguage::automatic;
}

bool AppLanguageSetting::setSelected(AppLanguage language) {
    // Automatic removes the key rather than storing a value, and the result is whatever remove
    // reports.
    if (language == AppLanguage::automatic) return preferences_.remove(std::string(key));
    // For example, english stores ["en"].
    return preferences_.set(std::string(key), nlohmann::json::array({std::string(rawValue(language))}));
}

AppLanguage AppLanguageSetting::atLaunch() {
    // The first call fixes the value; later calls return it even after setSelected.
    if (!atLaunch_) atLaunch_ = selected();
    return *atLaunch_;
}

Language interfaceLanguage(AppLanguage choice) {
    switch (choice) {
    case AppLanguage::portuguese: return Language::portuguese;
    case AppLanguage::english: return Language::english;
    case AppLanguage::automatic: break;
    }
    return Localization::systemLanguage();
}

} // namespace ruvo
