#pragma once

#include <QGuiApplication>

#include <cstdlib>

namespace ruvo::testing {

// The test program's one QGuiApplication, made at first use on the offscreen platform unless the
// environment names another.
inline QGuiApplication& application() {
    if (auto* existing = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return *existing;
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char name[] = "ruvo-drawing-tests";
    static char* argv[] = {name, nullptr};
    // Never destroyed: at exit Qt's own globals may already be gone before a static would be.
    static QGuiApplication* instance = new QGuiApplication(argc, argv);
    return *instance;
}

} // namespace ruvo::testing
