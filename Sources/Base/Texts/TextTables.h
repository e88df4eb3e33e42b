#pragma once

#include "Base/Localization.h"

#include <span>

// One table per area of the interface, so that each area adds its texts in a file of its own. A new
// area adds its file here, in the list of Localization.cpp and in Base's CMakeLists.txt.
namespace ruvo::texts {

std::span<const LocalizedText> modelTexts();
std::span<const LocalizedText> formatTexts();
std::span<const LocalizedText> itemViewTexts();
std::span<const LocalizedText> popoverTexts();
std::span<const LocalizedText> claudeTexts();
std::span<const LocalizedText> shellTexts();
std::span<const LocalizedText> widgetTexts();

} // namespace ruvo::texts
