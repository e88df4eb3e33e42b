#pragma once

#include <optional>
#include <variant>
#include <vector>

namespace ruvo {

// A cubic timing curve from (0, 0) to (1, 1) through two control points, as layer animations use.
struct TimingFunction {
    double x1 = 0;
    double y1 = 0;
    double x2 = 1;
    double y2 = 1;

    static constexpr TimingFunction linear() { return {0, 0, 1, 1}; }
    static constexpr TimingFunction easeInEaseOut() { return {0.42, 0, 0.58, 1}; }
    // What implicit property changes use.
    static constexpr TimingFunction standard() { return {0.25, 0.1, 0.25, 1}; }

    // The eased progress at `progress` (0...1).
    double value(double progress) const;
    bool operator==(const TimingFunction&) const = default;
};

// The animatable properties of a layer.
enum class LayerProperty { opacity, translationY, shadowOpacity, contents };

// From one value to another over `duration` seconds; with `autoreverses` it plays back again, so
// one cycle takes twice the duration. `timeOffset` shifts where in its cycle it starts.
struct BasicAnimation {
    LayerProperty property = LayerProperty::opacity;
    double from = 0;
    double to = 0;
    double duration = 0;
    bool autoreverses = false;
    bool repeatsForever = false;
    TimingFunction timing = TimingFunction::standard();
    double timeOffset = 0;
    bool operator==(const BasicAnimation&) const = default;
};

// Through `values` at `keyTimes` (fractions of the duration), linearly between key times, with
// `timing` applied to the whole duration.
struct KeyframeAnimation {
    LayerProperty property = LayerProperty::opacity;
    std::vector<double> values;
    std::vector<double> keyTimes;
    double duration = 0;
    bool repeatsForever = false;
    TimingFunction timing = TimingFunction::linear();
    bool operator==(const KeyframeAnimation&) const = default;
};

using LayerAnimation = std::variant<BasicAnimation, KeyframeAnimation>;

LayerProperty animatedProperty(const LayerAnimation& animation);

// The animation's value `elapsed` seconds after it began, or nothing once a finite animation has
// ended (then the layer shows its own value again).
std::optional<double> animationValue(const LayerAnimation& animation, double elapsed);

} // namespace ruvo
