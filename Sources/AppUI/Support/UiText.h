#pragma once

#include "Base/Localization.h"

#include <QString>

#include <string_view>

namespace ruvo {

// A text of the localisation table, for a widget.
inline QString uiText(std::string_view key, Language language) {
    return QString::fromStdString(Localization::text(key, language));
}

} // namespace ruvo
