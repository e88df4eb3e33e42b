/*
 * Evaluates layer animations at a given elapsed time. TimingFunction::value solves the cubic
 * curve's x for a progress and returns its y. Basic animations use that eased progress between two
 * values over a cycle that may reverse and repeat. Keyframe animations ease the whole duration
 * first, then interpolate linearly between keyed values.
 */
#include "AppUI/Glyph/LayerAnimation.h"

#include <algorithm>
#include <cmath>

namespace ruvo {
namespace {

// The first term of the cubic is dropped because it starts at 0. For example a = 0.42, b = 0.58, s
// = 0.5 gives 0.1575 + 0.2175 + 0.125 = 0.5.
double bezier(double a, double b, double s) {
    // One coordinate of the cubic from 0 to 1 with control values a and b.
    double u = 1 - s;
    return 3 * u * u * s * a + 3 * u * s * s * b + s * s * s;
}

// This is the derivative of bezier in s, used as the Newton step's denominator; it is 3a at s = 0
// and 3(1 - b) at s = 1.
double bezierSlope(double a, double b, double s) {
    double u = 1 - s;
    return 3 * u * u * a + 6 * u * s * (b - a) + 3 * s * s * (1 - b);
}

} // namespace

double TimingFunction::value(double progress) const {
    // Progress outside 0...1 is pinned to the curve's ends.
    if (progress <= 0) return 0;
    if (progress >= 1) return 1;
    // Solve x(s) = progress: Newton steps, then bisection where the slope is too flat.
    double s = progress;
    // It starts from s = progress, which already solves the linear curve on the first check.
    for (int i = 0; i < 8; ++i) {
        double error = bezier(x1, x2, s) - progress;
        if (std::abs(error) < 1e-7) return bezier(y1, y2, s);
        double slope = bezierSlope(x1, x2, s);
        // A nearly flat slope would throw s far off, so Newton gives up and bisection takes over.
        if (std::abs(slope) < 1e-6) break;
        s = std::clamp(s - error / slope, 0.0, 1.0);
    }
    double low = 0;
    double high = 1;
    s = progress;
    // Bisection restarts from s = progress and keeps [low, high] around the root; forty halvings
    // narrow it far below the 1e-7 tolerance.
    for (int i = 0; i < 40; ++i) {
        double x = bezier(x1, x2, s);
        if (std::abs(x - progress) < 1e-7) break;
        (x < progress ? low : high) = s;
        s = (low + high) / 2;
    }
    // If no step came within tolerance, the last s is used as it is.
    return bezier(y1, y2, s);
}

LayerProperty animatedProperty(const LayerAnimation& animation) {
    return std::visit([](const auto& a) { return a.property; }, animation);
}

std::optional<double> animationValue(const LayerAnimation& animation, double elapsed) {
    if (const auto* basic = std::get_if<BasicAnimation>(&animation)) {
        // A zero or negative duration becomes 1e-9, so the divisions below stay defined.
        double duration = std::max(basic->duration, 1e-9);
        double cycle = basic->autoreverses ? 2 * duration : duration;
        // The offset shifts where in the cycle it is; times before the start hold the first value.
        double local = std::max(0.0, elapsed + basic->timeOffset);
        // A finite animation ends after one whole cycle, which includes the way back when it
        // autoreverses.
        if (!basic->repeatsForever && local >= cycle) return std::nullopt;
        double phase = std::fmod(local, cycle);
        // With duration 1 and autoreverses, phase 1.25 is on the way back: progress = 1 - 0.25 =
        // 0.75.
        double progress = phase < duration ? phase / duration : 1 - (phase - duration) / duration;
        return basic->from + (basic->to - basic->from) * basic->timing.value(progress);
    }
    const auto& keyframes = std::get<KeyframeAnimation>(animation);
    if (keyframes.values.empty()) return std::nullopt;
    double duration = std::max(keyframes.duration, 1e-9);
    double local = std::max(0.0, elapsed);
    if (!keyframes.repeatsForever && local >= duration) return std::nullopt;
    double t = keyframes.timing.value(std::fmod(local, duration) / duration);
    const auto& times = keyframes.keyTimes;
    const auto& values = keyframes.values;
    // Only positions present in both lists count.
    std::size_t count = std::min(times.size(), values.size());
    // With fewer than two usable pairs it holds the first value; values is not empty here.
    if (count < 2) return values.front();
    if (t <= times[0]) return values[0];
    for (std::size_t i = 0; i + 1 < count; ++i) {
        if (t <= times[i + 1]) {
            double span = times[i + 1] - times[i];
            // Equal key times give f = 1, so it jumps to the later value. For example, times {0,
            // 0.5, 1} and values {0, 10, 0} at t = 0.75 give 10 - 10 × 0.5 = 5.
            double f = span > 0 ? (t - times[i]) / span : 1;
            return values[i] + (values[i + 1] - values[i]) * f;
        }
    }
    // An eased time past the last key time holds the last value.
    return values[count - 1];
}

} // namespace ruvo
