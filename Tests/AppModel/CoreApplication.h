#pragma once

#include <QCoreApplication>

namespace ruvo::testing {

// The test program's one Qt application: the one that exists, else a core application made at first
// use. A program of views makes its widget application before any test runs.
inline QCoreApplication& coreApplication() {
    if (auto* existing = QCoreApplication::instance()) return *existing;
    static int argc = 1;
    static char name[] = "ruvo-app-model-tests";
    static char* argv[] = {name, nullptr};
    // Never destroyed: at exit Qt's own globals may already be gone before a static would be.
    static QCoreApplication* instance = new QCoreApplication(argc, argv);
    return *instance;
}

} // namespace ruvo::testing
