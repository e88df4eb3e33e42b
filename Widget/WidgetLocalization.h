#pragma once

#include "Base/Localization.h"
#include "SharedState/WidgetSnapshot.h"

namespace ruvo {

// The language the widget shows: the one the application published ("en" English, "pt-BR"
// Portuguese); without one, or another, the language the application shows for "Automático".
Language widgetLanguage(const WidgetSnapshot& snapshot);

} // namespace ruvo
