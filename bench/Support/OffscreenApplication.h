#pragma once

#include <QApplication>

#include <cstdlib>
#include <string>

namespace ruvo::bench {

// The benchmark program's one QApplication on the offscreen platform, made at first use and never
// destroyed, like Qt's own globals.
inline QApplication& offscreenApplication(const char* programName) {
    static QApplication* instance = [programName] {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        static std::string name = programName;
        static int argc = 1;
        static char* argv[] = {name.data(), nullptr};
        return new QApplication(argc, argv);
    }();
    return *instance;
}

} // namespace ruvo::bench
