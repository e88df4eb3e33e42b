#pragma once

#include "AppModel/ModelClock.h"

namespace ruvo::testing {

// Time that moves only when the test says so: pauses end as `advance` passes their end, earliest
// first, each at its own moment, so that a task resumed by one sees the time it ended at.
class VirtualClock final : public ModelClock {
public:
    explicit VirtualClock(Date now = Date{1'700'000'000}) : now_(now) {}

    Date now() const override { return now_; }
    double uptime() const override { return uptime_; }

    void advance(double seconds) {
        double target = uptime_ + seconds;
        while (auto end = earliestEnd()) {
            if (*end > target) break;
            moveTo(std::max(*end, uptime_));
            resumeDuePauses();
        }
        moveTo(target);
    }
    // Moves the wall clock alone, as a clock change would.
    void setNow(Date now) { now_ = now; }
    // Seconds until the earliest waiting pause ends.
    std::optional<double> nextPause() const {
        auto end = earliestEnd();
        return end ? std::optional(*end - uptime_) : std::nullopt;
    }

protected:
    void earliestEndChanged(std::optional<double>) override {}

private:
    void moveTo(double uptime) {
        now_ = now_.adding(uptime - uptime_);
        uptime_ = uptime;
    }

    Date now_;
    double uptime_ = 1000;
};

} // namespace ruvo::testing
