#pragma once

#include "Support/QtApplication.h"

#include <QApplication>

namespace ruvo::testing {

inline QApplication& application() { return qtApplication<QApplication>("ruvo-app-ui-tests"); }

} // namespace ruvo::testing

#include <QElapsedTimer>

namespace ruvo::testing {

// Runs the event loop until `condition` holds or `milliseconds` have passed; whether it held.
template <typename Condition>
bool processEventsUntil(Condition&& condition, int milliseconds = 5000) {
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > milliseconds) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
    }
    return true;
}

} // namespace ruvo::testing
