#pragma once

#include "AppUI/Support/ViewTextLine.h"
#include "Base/Localization.h"

#include <string_view>

namespace ruvo {

// A plain, non-clickable section caption in the look of a collapsed section's title: the localized
// text at 11 pixels, medium, in the tertiary colour, 8 pixels in from either side, 2 above the bottom.
class SectionTitle : public ViewTextLine {
    Q_OBJECT
public:
    SectionTitle(std::string_view key, Language language, QWidget* parent = nullptr);

    void setKey(std::string_view key);

private:
    Language language_;
};

} // namespace ruvo
