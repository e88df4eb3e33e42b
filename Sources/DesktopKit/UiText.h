#pragma once

#include "Base/Localization.h"

#include <QString>

#include <string>
#include <string_view>
#include <vector>

namespace ruvo {

// A UTF-8 text of the model's, for a widget.
inline QString qtText(const std::string& text) { return QString::fromStdString(text); }

// A text of the localisation table, for a widget; a key without a text shows as it stands.
inline QString uiText(std::string_view key, Language language) {
    return QString::fromStdString(Localization::text(key, language));
}

// The same with its placeholders filled in order.
inline QString uiFormat(std::string_view key, Language language, const std::vector<std::string>& arguments) {
    return QString::fromStdString(Localization::format(key, language, arguments));
}

} // namespace ruvo
