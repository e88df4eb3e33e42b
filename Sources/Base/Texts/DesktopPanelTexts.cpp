#include "Base/Texts/TextTables.h"

namespace ruvo::texts {

// The desktop panel: the help of its layout button (its other texts are the popover's).
std::span<const LocalizedText> desktopPanelTexts() {
    static constexpr LocalizedText table[] = {
        {"Coluna única", "Single column"},
        {"Claude ao lado", "Claude alongside"},
    };
    return table;
}

} // namespace ruvo::texts
