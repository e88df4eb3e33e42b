#pragma once

#include "Support/QtApplication.h"

#include <QCoreApplication>
#include <QEvent>

#include <chrono>
#include <thread>

namespace ruvo::testing {

// Runs the event loop until `done` holds or `limit` has passed; true when it held. Each round handles the events
// waiting, then the deletions objects deferred, as the application's loop does, and only then looks at `done`;
// between rounds it waits a millisecond for other threads. Makes a core application when the program has none.
template <typename Condition>
bool runUntil(Condition&& done, std::chrono::duration<double> limit = std::chrono::seconds(10)) {
    qtApplication<QCoreApplication>("ruvo-tests");
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (done()) return true;
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

} // namespace ruvo::testing
