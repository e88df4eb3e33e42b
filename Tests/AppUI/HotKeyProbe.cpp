// A small program for the hot-key tests: it runs the application's hot-key facility on the X server
// that DISPLAY names and reports on standard output what happens, one line each:
//   "status <registered|noBinding|unavailable|failed>", "description <text>", "press" (a grabbed key
//   went down, auto-repeat included), "fired" (the add-item action ran on the main thread), "pong".
// It reads commands from standard input: "bind <portable key text>", "clear", "ping", "quit".
// Usage: ruvo_hot_key_probe <preferences file>

#include "AppUI/AddItem/AddItemShortcut.h"
#include "AppUI/Support/AppPreferences.h"
#include "Support/ProbeInput.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QGuiApplication>
#include <QKeySequence>
#include <QSocketNotifier>
#include <QThread>

#include <xcb/xcb.h>

#include <cstdlib>
#include <iostream>
#include <string>
#include <unistd.h>

namespace {

using namespace ruvo;

void say(const std::string& line) { std::cout << line << std::endl; }

const char* statusName(HotKeyStatus status) {
    switch (status) {
    case HotKeyStatus::registered: return "registered";
    case HotKeyStatus::noBinding: return "noBinding";
    case HotKeyStatus::unavailable: return "unavailable";
    case HotKeyStatus::failed: return "failed";
    }
    return "?";
}

// Installed after the facility, so it sees each event first.
class PressReporter : public QAbstractNativeEventFilter {
public:
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        if (eventType != "xcb_generic_event_t") return false;
        auto* event = static_cast<xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) == XCB_KEY_PRESS) say("press");
        return false;
    }
};

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: ruvo_hot_key_probe <preferences file>\n";
        return 2;
    }
    QApplication application(argc, argv);
    ObservedPreferences preferences{Preferences(argv[1])};
    GlobalHotKeys hotKeys(preferences, KeyGrabber::forApplication());
    PressReporter presses;
    application.installNativeEventFilter(&presses);

    auto report = [&] {
        say(std::string("status ") + statusName(hotKeys.status(AddItemShortcut::name.name)));
        say("description " + AddItemShortcut::description(hotKeys));
    };
    AddItemShortcut::registerAction(hotKeys, [] {
        say(QThread::currentThread() == QCoreApplication::instance()->thread() ? "fired" : "fired off the main thread");
    });
    report();

    testing::ProbeInput input([&](const std::string& line) {
        if (line.rfind("bind ", 0) == 0) {
            auto combination = GlobalHotKeys::fromStoredText(line.substr(5));
            if (!combination)
                say("unreadable " + line.substr(5));
            else
                hotKeys.setBinding(AddItemShortcut::name, *combination);
            report();
        } else if (line == "clear") {
            hotKeys.setBinding(AddItemShortcut::name, std::nullopt);
            report();
        } else if (line == "ping") {
            testing::answerPing();
        } else if (line == "quit") {
            QCoreApplication::quit();
        }
    });
    return application.exec();
}
