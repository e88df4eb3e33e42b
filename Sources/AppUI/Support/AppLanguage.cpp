#include "AppUI/Support/AppLanguage.h"

#include <cstdlib>
#include <string>

namespace ruvo {
namespace {

std::optional<Language> languageOfLocale(std::string_view locale) {
    std::string_view code = locale.substr(0, locale.find_first_of("_-.@"));
    if (code == "pt") return Language::portuguese;
    if (code == "en") return Language::english;
    return std::nullopt;
}

Language systemLanguage() {
    // LANGUAGE is a priority list, read only when a locale is set at all (as gettext does).
    auto setting = [](const char* name) -> std::string_view {
        const char* value = std::getenv(name);
        return value ? value : "";
    };
    std::string_view locale = setting("LC_ALL");
    if (locale.empty()) locale = setting("LC_MESSAGES");
    if (locale.empty()) locale = setting("LANG");
    if (!locale.empty() && locale != "C" && locale != "POSIX") {
        std::string_view list = setting("LANGUAGE");
        while (!list.empty()) {
            auto colon = list.find(':');
            if (auto language = languageOfLocale(list.substr(0, colon))) return *language;
            list = colon == std::string_view::npos ? std::string_view() : list.substr(colon + 1);
        }
    }
    return languageOfLocale(locale).value_or(Language::english);
}

} // namespace

std::string_view rawValue(AppLanguage language) {
    switch (language) {
    case AppLanguage::automatic: return "";
    case AppLanguage::portuguese: return "pt-BR";
    case AppLanguage::english: return "en";
    }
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
    if (!stored || !stored->is_array() || stored->empty()) return AppLanguage::automatic;
    for (const auto& element : *stored)
        if (!element.is_string()) return AppLanguage::automatic;
    auto first = stored->front().get<std::string>();
    for (auto language : {AppLanguage::portuguese, AppLanguage::english})
        if (rawValue(language) == first) return language;
    return AppLanguage::automatic;
}

void AppLanguageSetting::setSelected(AppLanguage language) {
    if (language == AppLanguage::automatic)
        preferences_.remove(std::string(key));
    else
        preferences_.set(std::string(key), nlohmann::json::array({std::string(rawValue(language))}));
}

AppLanguage AppLanguageSetting::atLaunch() {
    if (!atLaunch_) atLaunch_ = selected();
    return *atLaunch_;
}

Language interfaceLanguage(AppLanguage choice) {
    switch (choice) {
    case AppLanguage::portuguese: return Language::portuguese;
    case AppLanguage::english: return Language::english;
    case AppLanguage::automatic: break;
    }
    return systemLanguage();
}

} // namespace ruvo
