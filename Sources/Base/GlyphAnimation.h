#pragma once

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

    static constexpr GlyphAnimation bob(double points, double period) { return {Bob{points, period}}; }
    static constexpr GlyphAnimation pulse(double minimumOpacity, double period) {
        return {Pulse{minimumOpacity, period}};
    }
    static constexpr GlyphAnimation waves(double period) { return {Waves{period}}; }
    static constexpr GlyphAnimation still() { return {Still{}}; }

    bool operator==(const GlyphAnimation&) const = default;
};

} // namespace ruvo
