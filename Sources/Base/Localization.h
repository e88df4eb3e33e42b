#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ruvo {

// The languages the interface is written in; Portuguese texts are their own keys.
enum class Language { portuguese, english };

// One entry of the localisation table: the Portuguese text, exactly as the interface shows it, and
// its English text. Placeholders are "%@" (text) and "%lld" (a whole number, passed as text).
struct LocalizedText {
    std::string_view key;
    std::string_view english;
};

namespace Localization {

// The text of `key` in `language`; a key missing from the table is shown as it stands.
std::string text(std::string_view key, Language language);

// `text` with its placeholders filled in order from `arguments`.
std::string format(std::string_view key, Language language, const std::vector<std::string>& arguments);

// Fills "%@" and "%lld" in order; "%%" is a percent sign. Arguments are inserted verbatim, never read
// as formats; a placeholder without an argument becomes empty, extra arguments are ignored.
std::string substitute(std::string_view format, std::span<const std::string> arguments);

// The placeholders of a text in order, each as written ("%@" or "%lld").
std::vector<std::string_view> placeholders(std::string_view text);

// The language the system asks for: the first of LANGUAGE's list, else LC_ALL, LC_MESSAGES or LANG,
// that names Portuguese or English; English when none does.
Language systemLanguage();

// Every entry of the table, area after area.
std::vector<LocalizedText> entries();

} // namespace Localization

} // namespace ruvo
