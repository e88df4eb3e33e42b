#include "Base/Localization.h"

#include "Base/Texts/TextTables.h"

#include <unordered_map>

namespace ruvo {
namespace {

std::vector<std::span<const LocalizedText>> areas() {
    return {
        texts::modelTexts(),  texts::formatTexts(), texts::itemViewTexts(), texts::popoverTexts(),
        texts::claudeTexts(), texts::shellTexts(),  texts::addItemTexts(),
    };
}

const std::unordered_map<std::string_view, std::string_view>& englishByKey() {
    static const auto table = [] {
        std::unordered_map<std::string_view, std::string_view> map;
        for (const auto& entry : Localization::entries()) map.emplace(entry.key, entry.english);
        return map;
    }();
    return table;
}

} // namespace

namespace Localization {

std::vector<LocalizedText> entries() {
    std::vector<LocalizedText> all;
    for (auto area : areas()) all.insert(all.end(), area.begin(), area.end());
    return all;
}

std::string text(std::string_view key, Language language) {
    if (language == Language::portuguese) return std::string(key);
    const auto& table = englishByKey();
    auto found = table.find(key);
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
        ++next;
    };
    for (size_t i = 0; i < format.size(); ++i) {
        std::string_view rest = format.substr(i);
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
            i += 1;
        }
    }
    return found;
}

} // namespace Localization

} // namespace ruvo
