// Runs the desktop's reduce-motion setting on a real display for the XSETTINGS test: a running glyph that bobs, in a
// window of its own, inside an environment that takes the desktop's setting. Reports on standard output "motion
// <reduce> <glyph animates> <frame clients>" at the start and after each change of the setting; ends when its standard
// input closes.
#include "AppUI/Glyph/ProcessGlyph.h"
#include "AppUI/Support/AnimationTimeline.h"
#include "AppUI/Support/DesktopMotion.h"
#include "AppUI/Support/ViewEnvironment.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QWidget>

#include <cstdio>
#include <string>
#include <unistd.h>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    ruvo::AnimationTimeline timeline;
    ruvo::ViewEnvironment environment(timeline);
    ruvo::DesktopMotion desktop;
    desktop.apply(environment);
    QWidget window;
    window.resize(60, 60);
    auto* glyph =
        new ruvo::ProcessGlyph(ruvo::ProcessCategory::docker, ruvo::GlyphPhase::running(), 15, environment, &window);
    window.show();

    auto report = [&] {
        std::string line = std::string("motion ") + (environment.reduceMotion() ? "1" : "0") + " " +
                           (glyph->configuration().animates ? "1" : "0") + " " +
                           std::to_string(timeline.frameClientCount()) + "\n";
        std::fputs(line.c_str(), stdout);
        std::fflush(stdout);
    };
    // Reported once the views have heard of the change too.
    QObject::connect(&environment, &ruvo::ViewEnvironment::reduceMotionChanged, &window, report, Qt::QueuedConnection);
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [] {
        char chunk[256];
        if (::read(STDIN_FILENO, chunk, sizeof chunk) <= 0) QApplication::quit();
    });
    report();
    return application.exec();
}
