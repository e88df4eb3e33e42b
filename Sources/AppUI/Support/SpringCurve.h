#pragma once

namespace ruvo {

// The motion of a damped spring released from 0 towards 1, described the way the views name
// springs: `response` is the period of the undamped spring in seconds, `dampingFraction` is
// 1 for a critically damped spring, less for one that overshoots.
class SpringCurve {
public:
    SpringCurve(double response, double dampingFraction);

    double response() const { return response_; }
    double dampingFraction() const { return dampingFraction_; }

    // Position at `seconds` after release: 0 at the start, 1 at rest; overshoots above 1
    // when under-damped.
    double value(double seconds) const;
    // Time after which the spring stays within a thousandth of its rest position.
    double settlingDuration() const;

    bool operator==(const SpringCurve&) const = default;

private:
    double response_;
    double dampingFraction_;
};

} // namespace ruvo
