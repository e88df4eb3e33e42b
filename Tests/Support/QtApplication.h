#pragma once

#include <QCoreApplication>

#include <cstdlib>

namespace ruvo::testing {

// The test program's one Qt application: the one that exists when it is an `Application`, else one made
// at first use, on the offscreen platform unless the environment names another. Widget programs make
// theirs before any test, so that fixtures asking only for a core application find it.
template <typename Application>
Application& qtApplication(const char* programName) {
    if (auto* existing = qobject_cast<Application*>(QCoreApplication::instance())) return *existing;
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char* argv[] = {const_cast<char*>(programName), nullptr};
    // Never destroyed: at exit Qt's own globals may already be gone before a static would be.
    static Application* instance = new Application(argc, argv);
    return *instance;
}

} // namespace ruvo::testing
