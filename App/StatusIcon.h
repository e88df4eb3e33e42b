#pragma once

#include "Base/Localization.h"

#include <QIcon>

#include <string>

namespace ruvo {

// The status item's image and description.
namespace StatusIcon {

// The logo mark, with a dot in its hole while something runs.
QIcon image(bool running);
// What the tray shows as the icon's description (its tool tip).
std::string accessibilityDescription(bool running, Language language);

} // namespace StatusIcon

} // namespace ruvo
