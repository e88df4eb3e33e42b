#pragma once

#include "Base/Localization.h"

#include <QColor>
#include <QPalette>

namespace ruvo {

// What the Claude views draw with beyond the shared look.
namespace ClaudeLook {

// The tint of the Claude category's style (the fallback style's when it has none).
QColor tint(const QPalette& palette, Language language);

} // namespace ClaudeLook

} // namespace ruvo
