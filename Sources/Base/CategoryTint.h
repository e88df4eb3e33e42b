#pragma once

namespace ruvo {

// A category's accent colour: sRGB components at full opacity, or the palette's secondary text colour,
// which follows the light or dark appearance.
struct CategoryTint {
    enum class Kind { srgb, secondary };

    Kind kind = Kind::srgb;
    double red = 0;
    double green = 0;
    double blue = 0;

    static constexpr CategoryTint srgb(double red, double green, double blue) { return {Kind::srgb, red, green, blue}; }
    static constexpr CategoryTint secondary() { return {Kind::secondary, 0, 0, 0}; }

    bool operator==(const CategoryTint&) const = default;
};

} // namespace ruvo
