#include "Widget/WidgetClock.h"

#include <algorithm>
#include <cmath>

namespace ruvo {

SystemWidgetClock::SystemWidgetClock() {
    timer_.setSingleShot(true);
    // A minute's redraw may come a little late, but the timeline's dates should not drift.
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
        auto fire = fire_;
        if (fire) fire();
    });
}

void SystemWidgetClock::setAlarm(Date when, std::function<void()> fire) {
    fire_ = std::move(fire);
    double seconds = when.since(Date::now());
    // A clock set back or a machine asleep must not leave the host waiting for days.
    double milliseconds = std::clamp(std::ceil(seconds * 1000), 0.0, maximumWait * 1000);
    timer_.start(int(milliseconds));
}

} // namespace ruvo
