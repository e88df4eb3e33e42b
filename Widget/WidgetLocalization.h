#pragma once

#include "Base/Localization.h"
#include "SharedState/WidgetSnapshot.h"

#include <QString>

#include <string>
#include <string_view>
#include <vector>

namespace ruvo {

// The language the widget shows: the one the application published ("en" English, "pt-BR"
// Portuguese); without one, or another, the language the application shows for "Automático".
Language widgetLanguage(const WidgetSnapshot& snapshot);

namespace WidgetLocalization {

// The text of a key in the language; a key without a text shows as it stands.
QString text(std::string_view key, Language language);
// The text with its placeholders filled in order.
QString format(std::string_view key, Language language, const std::vector<std::string>& arguments);

} // namespace WidgetLocalization

} // namespace ruvo
