#pragma once

#include "AppModel/CategoryOrder.h"
#include "Base/Localization.h"
#include "ProcessCore/Model/ProcessCategory.h"

#include <string>
#include <unordered_map>
#include <variant>

namespace ruvo {

// The glyph's motion while its item runs.
struct GlyphAnimation {
    // Up and down by `points` around the rest position, one cycle per `period` seconds.
    struct Bob {
        double points = 0;
        double period = 0;
        bool operator==(const Bob&) const = default;
    };
    // Opacity from 1 down to `minimumOpacity` and back, one cycle per `period` seconds.
    struct Pulse {
        double minimumOpacity = 1;
        double period = 0;
        bool operator==(const Pulse&) const = default;
    };
    // The wave marks beside the symbol light up in turn, one cycle per `period` seconds.
    struct Waves {
        double period = 0;
        bool operator==(const Waves&) const = default;
    };
    struct Still {
        bool operator==(const Still&) const = default;
    };

    std::variant<Bob, Pulse, Waves, Still> motion = Still{};

    static GlyphAnimation bob(double points, double period) { return {Bob{points, period}}; }
    static GlyphAnimation pulse(double minimumOpacity, double period) { return {Pulse{minimumOpacity, period}}; }
    static GlyphAnimation waves(double period) { return {Waves{period}}; }
    static GlyphAnimation still() { return {Still{}}; }

    bool operator==(const GlyphAnimation&) const = default;
};

// A category's accent colour: sRGB components at full opacity, or the palette's secondary text colour,
// which follows the light or dark appearance.
struct CategoryTint {
    enum class Kind { srgb, secondary };

    Kind kind = Kind::srgb;
    double red = 0;
    double green = 0;
    double blue = 0;

    static CategoryTint srgb(double red, double green, double blue) { return {Kind::srgb, red, green, blue}; }
    static CategoryTint secondary() { return {Kind::secondary, 0, 0, 0}; }

    bool operator==(const CategoryTint&) const = default;
};

// How a category looks; where its section goes is the model's categoryOrder. The tables are built once per language at
// first use, so a localised title follows the language it was first asked in.
struct CategoryStyle {
    std::string title;
    std::string symbol; // a symbol name of the project's icon set
    CategoryTint tint;
    GlyphAnimation animation;

    bool operator==(const CategoryStyle&) const = default;

    // The category's own style (raw values compared exactly), else the fallback.
    static const CategoryStyle& of(const ProcessCategory& category, Language language);
    static const std::unordered_map<ProcessCategory, CategoryStyle>& styles(Language language);
    // Every category without a style of its own: "Outros".
    static const CategoryStyle& fallback(Language language);
};

} // namespace ruvo
