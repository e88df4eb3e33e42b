#pragma once

#include <QApplication>

#include <cstdlib>

namespace ruvo::testing {

// The test program's one QApplication, made at first use on the offscreen platform unless the
// environment names another.
inline QApplication& application() {
    if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance())) return *existing;
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char name[] = "ruvo-app-ui-tests";
    static char* argv[] = {name, nullptr};
    // Never destroyed: at exit Qt's own globals may already be gone before a static would be.
    static QApplication* instance = new QApplication(argc, argv);
    return *instance;
}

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
