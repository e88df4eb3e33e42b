#pragma once

#include "AppUI/Glyph/GlyphPhase.h"
#include "AppUI/Support/CategoryStyle.h"

#include <string>

namespace ruvo {

// Everything a glyph's drawing and motion depend on; two configurations are equal when every field is.
struct GlyphConfiguration {
    std::string symbol; // a name of the project's symbol set
    CategoryTint tint;
    GlyphAnimation animation;
    GlyphPhase phase = GlyphPhase::idle();
    double size = 14; // the symbol's point size
    bool animates = true;

    bool operator==(const GlyphConfiguration&) const = default;
};

} // namespace ruvo
