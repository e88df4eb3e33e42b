#pragma once

#include "Base/Date.h"

#include <QObject>
#include <QTimer>

#include <functional>

namespace ruvo {

// The time the widget host reads and the one alarm it keeps; tests drive a clock of their own.
class WidgetClock {
public:
    virtual ~WidgetClock() = default;
    virtual Date now() const = 0;
    // Calls `fire` on the main thread once `when` has come, or earlier (at most `maximumWait` seconds
    // on), so that a clock set back is noticed; a new alarm replaces the earlier one.
    virtual void setAlarm(Date when, std::function<void()> fire) = 0;
    static constexpr double maximumWait = 60;
};

// The system's time, and an alarm on a Qt timer.
class SystemWidgetClock final : public WidgetClock {
public:
    SystemWidgetClock();
    Date now() const override { return Date::now(); }
    void setAlarm(Date when, std::function<void()> fire) override;

private:
    QTimer timer_;
    std::function<void()> fire_;
};

} // namespace ruvo
