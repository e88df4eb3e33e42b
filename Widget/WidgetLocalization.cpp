#include "Widget/WidgetLocalization.h"

namespace ruvo {

Language widgetLanguage(const WidgetSnapshot& snapshot) {
    if (snapshot.language == "en") {
        return Language::english;
    }
    if (snapshot.language == "pt-BR") {
        return Language::portuguese;
    }
    return Localization::systemLanguage();
}

namespace WidgetLocalization {

QString text(std::string_view key, Language language) {
    return QString::fromStdString(Localization::text(key, language));
}

QString format(std::string_view key, Language language, const std::vector<std::string>& arguments) {
    return QString::fromStdString(Localization::format(key, language, arguments));
}

} // namespace WidgetLocalization

} // namespace ruvo
