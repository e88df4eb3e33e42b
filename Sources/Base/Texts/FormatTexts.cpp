#include "Base/Texts/TextTables.h"

namespace ruvo::texts {

// Uptimes and elapsed times of the display formatting.
std::span<const LocalizedText> formatTexts() {
    static constexpr LocalizedText table[] = {
        {"agora", "now"},
        {"%lld min", "%lld min"},
        {"%lld h %lld min", "%lld h %lld min"},
        {"%lld d %lld h", "%lld d %lld h"},
        {"há %lld min", "%lld min ago"},
        {"há %lld h", "%lld h ago"},
        {"há %lld d", "%lld d ago"},
    };
    return table;
}

} // namespace ruvo::texts
