#include "AppUI/Support/SpringCurve.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ruvo {
namespace {

constexpr double restTolerance = 1e-3;

} // namespace

SpringCurve::SpringCurve(double response, double dampingFraction)
    : response_(std::max(response, 1e-3)), dampingFraction_(std::max(dampingFraction, 0.0)) {}

double SpringCurve::value(double t) const {
    if (t <= 0) return 0;
    double omega = 2 * std::numbers::pi / response_;
    double zeta = dampingFraction_;
    if (zeta < 1) {
        double damped = omega * std::sqrt(1 - zeta * zeta);
        double envelope = std::exp(-zeta * omega * t);
        return 1 - envelope * (std::cos(damped * t) + zeta * omega / damped * std::sin(damped * t));
    }
    if (zeta == 1) return 1 - std::exp(-omega * t) * (1 + omega * t);
    // Over-damped: the sum of two decaying exponentials that starts at 0 with no velocity.
    double root = omega * std::sqrt(zeta * zeta - 1);
    double r1 = -zeta * omega + root;
    double r2 = -zeta * omega - root;
    return 1 - (r2 * std::exp(r1 * t) - r1 * std::exp(r2 * t)) / (r2 - r1);
}

double SpringCurve::settlingDuration() const {
    double omega = 2 * std::numbers::pi / response_;
    double zeta = dampingFraction_;
    if (zeta <= 0) return 10.0; // never settles: cap it like any other endless animation
    // The slowest decaying term bounds the distance from rest.
    double rate;
    double amplitude;
    if (zeta < 1) {
        rate = zeta * omega;
        double damped = omega * std::sqrt(1 - zeta * zeta);
        amplitude = std::hypot(1.0, zeta * omega / damped);
    } else if (zeta == 1) {
        rate = omega;
        amplitude = 1;
        // (1 + ωt) e^{-ωt} needs a few extra steps past the plain exponential bound.
        double t = std::log(1 / restTolerance) / rate;
        while ((1 + omega * t) * std::exp(-omega * t) > restTolerance) t += 0.005;
        return t;
    } else {
        double root = omega * std::sqrt(zeta * zeta - 1);
        rate = zeta * omega - root;
        amplitude = (zeta * omega + root) / (2 * root);
    }
    return std::clamp(std::log(amplitude / restTolerance) / rate, 0.0, 10.0);
}

} // namespace ruvo
