#pragma once

#include "Widget/WidgetClock.h"

#include <algorithm>
#include <functional>
#include <optional>

namespace ruvo::testing {

// A clock that moves only when the test says so, firing the alarm on the way when its date comes.
class ManualWidgetClock final : public WidgetClock {
public:
    explicit ManualWidgetClock(Date start) : now_(start) {}

    Date now() const override { return now_; }
    // Like the system's clock, never later than the longest wait.
    void setAlarm(Date when, std::function<void()> fire) override {
        alarm_ = fire ? std::optional<Date>(std::min(when, now_.adding(maximumWait))) : std::nullopt;
        fire_ = std::move(fire);
    }
    // The system's clock set to another time, as a user or a time service may. The alarm, a timer on
    // elapsed time, keeps its distance; none fires.
    void setTo(Date date) {
        if (alarm_) alarm_ = alarm_->adding(date.since(now_));
        now_ = date;
    }

    std::optional<Date> alarm() const { return alarm_; }

    // Moves to `target`, stopping at every alarm on the way (each may set the next one).
    void advanceTo(Date target) {
        while (alarm_ && *alarm_ <= target) {
            now_ = std::max(now_, *alarm_);
            alarm_.reset();
            auto fire = std::move(fire_);
            fire_ = {};
            if (fire) fire();
        }
        now_ = std::max(now_, target);
    }
    void advance(double seconds) { advanceTo(now_.adding(seconds)); }

private:
    Date now_;
    std::optional<Date> alarm_;
    std::function<void()> fire_;
};

} // namespace ruvo::testing
