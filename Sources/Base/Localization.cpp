/*
 * Gives the interface texts in the chosen language and fills their placeholders. Keys are the
 * Portuguese texts themselves. English is looked up in a map that englishByKey builds once from
 * every area's table through entries. format is text followed by substitute, and placeholders
 * lists the same markers that substitute recognises. systemLanguage reads the locale environment
 * variables in gettext's order.
 */
#include "Base/Localization.h"

#include "Base/Texts/TextTables.h"

#include <cstdlib>
#include <optional>
#include <unordered_map>

namespace ruvo {
namespace {

std::vector<std::span<const LocalizedText>> areas() {
    return {
        texts::modelTexts(),  texts::formatTexts(), texts::itemViewTexts(), texts::popoverTexts(),
        texts::claudeTexts(), texts::shellTexts(),  texts::widgetTexts(),
    };
}

const std::unordered_map<std::string_view, std::string_view>& englishByKey() {
    // Built on the first call only; the function-local static makes that first build happen once
    // even with several threads. With duplicate keys, emplace keeps the first entry.
    static const auto table = [] {
        std::unordered_map<std::string_view, std::string_view> map;
        for (const auto& entry : Localization::entries()) map.emplace(entry.key, entry.english);
        return map;
    }();
    return table;
}

std::optional<Language> languageOfLocale(std::string_view locale) {
    // Keeps the language code in front of any territory, codeset or modifier: "pt_BR.UTF-8" gives
    // "pt"; "english" gives nothing.
    std::string_view code = locale.substr(0, locale.find_first_of("_-.@"));
    if (code == "pt") return Language::portuguese;
    if (code == "en") return Language::english;
    return std::nullopt;
}

} // namespace

namespace Localization {

Language systemLanguage() {
    // LANGUAGE is a priority list, read only when a locale is set at all (as gettext does).
    auto setting = [](const char* name) -> std::string_view {
        const char* value = std::getenv(name);
        return value ? value : "";
    };
    std::string_view locale = setting("LC_ALL");
    if (locale.empty()) locale = setting("LC_MESSAGES");
    if (locale.empty()) locale = setting("LANG");
    // When nothing is set, or the locale is "C" or "POSIX", LANGUAGE is skipped.
    if (!locale.empty() && locale != "C" && locale != "POSIX") {
        std::string_view list = setting("LANGUAGE");
        while (!list.empty()) {
            auto colon = list.find(':');
            if (auto language = languageOfLocale(list.substr(0, colon))) return *language;
            // For LANGUAGE="fr:pt_BR", "fr" is passed over and "pt_BR" gives Portuguese.
            list = colon == std::string_view::npos ? std::string_view() : list.substr(colon + 1);
        }
    }
    // With no match in LANGUAGE, the locale itself decides; for example, LANG=de_DE gives English.
    return languageOfLocale(locale).value_or(Language::english);
}

std::vector<LocalizedText> entries() {
    std::vector<LocalizedText> all;
    for (auto area : areas()) all.insert(all.end(), area.begin(), area.end());
    return all;
}

std::string text(std::string_view key, Language language) {
    if (language == Language::portuguese) return std::string(key);
    const auto& table = englishByKey();
    auto found = table.find(key);
    // An English entry left empty also falls back to the Portuguese key.
    return std::string(found == table.end() || found->second.empty() ? key : found->second);
}

std::string format(std::string_view key, Language language, const std::vector<std::string>& arguments) {
    return substitute(text(key, language), arguments);
}

std::string substitute(std::string_view format, std::span<const std::string> arguments) {
    std::string out;
    out.reserve(format.size());
    size_t next = 0;
    auto fill = [&] {
        if (next < arguments.size()) out += arguments[next];
        // The index advances even without an argument, so each later placeholder still takes the
        // argument at its own position.
        ++next;
    };
    for (size_t i = 0; i < format.size(); ++i) {
        std::string_view rest = format.substr(i);
        // "%@" is tried before "%lld" and "%%"; a lone "%" followed by anything else is copied as
        // it stands. For example, "%lld min" with {"5"} gives "5 min".
        if (rest.starts_with("%@")) {
            fill();
            i += 1;
        } else if (rest.starts_with("%lld")) {
            fill();
            i += 3;
        } else if (rest.starts_with("%%")) {
            out += '%';
            i += 1;
        } else {
            out += format[i];
        }
    }
    return out;
}

std::vector<std::string_view> placeholders(std::string_view text) {
    std::vector<std::string_view> found;
    for (size_t i = 0; i < text.size(); ++i) {
        std::string_view rest = text.substr(i);
        if (rest.starts_with("%@")) {
            found.push_back(rest.substr(0, 2));
            i += 1;
        } else if (rest.starts_with("%lld")) {
            found.push_back(rest.substr(0, 4));
            i += 3;
        } else if (rest.starts_with("%%")) {
            // Skipping "%%" as a pair keeps "%%@" from counting as a placeholder, just as
            // substitute prints it as "%@".
            i += 1;
        }
    }
    return found;
}

} // namespace Localization

} // namespace ruvo
