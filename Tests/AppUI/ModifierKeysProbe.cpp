// Runs a ModifierKeys on a real display for the Alt-monitor test. Commands on standard input:
// "start", "stop", "window" (show a window of its own); reports on standard output:
// "started <down> <other-applications>", "stopped", "window <id>", and "option <down>" on every change.
#include "AppUI/Support/ModifierKeys.h"
#include "Support/ProbeInput.h"

#include <QApplication>
#include <QWidget>

#include <cstdio>
#include <string>

namespace {

void report(const std::string& line) {
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    ruvo::ModifierKeys keys;
    QObject::connect(&keys, &ruvo::ModifierKeys::isOptionDownChanged,
                     [](bool down) { report(std::string("option ") + (down ? "1" : "0")); });
    QWidget window;
    window.setWindowTitle("ruvo-modifier-probe");
    window.resize(200, 100);

    ruvo::testing::ProbeInput input([&](const std::string& command) {
        if (command == "start") {
            keys.start();
            report(std::string("started ") + (keys.isOptionDown() ? "1" : "0") + " " +
                   (keys.watchesOtherApplications() ? "1" : "0"));
        } else if (command == "stop") {
            keys.stop();
            report("stopped");
        } else if (command == "window") {
            window.show();
            report("window " + std::to_string(window.winId()));
        }
    });
    report("ready");
    return application.exec();
}
