// A stand-in application around the settings form, for the tests that need a process of its own.
//   ruvo_settings_probe (no arguments, as the relaunch starts the program; RUVO_RELAUNCH_LOG set)
//     Offscreen, over the standard preferences. Every instance appends "<pid> <the login switch's
//     name>" to the log; the first one chooses English in the form and presses "Reiniciar agora";
//     later ones wait to be ended.
//   ruvo_settings_probe hotkey <preferences file>
//     On the X server that DISPLAY names: the add-item hot key registered as at start-up and the form
//     shown. Reports on standard output "description <binding>" at start and on every change, "recording"
//     and "fired"; reads "record" (the recorder starts recording) and "ping" (answers "pong").
#include "AppUI/AddItem/AddItemShortcut.h"
#include "AppUI/BareModel.h"
#include "AppUI/Settings/SettingsView.h"
#include "AppUI/Support/AnimationTimeline.h"
#include "AppUI/Support/AppPreferences.h"
#include "AppUI/Support/HotKeyRecorder.h"
#include "AppUI/Views/MiniSwitch.h"
#include "AppUI/Views/PushButton.h"
#include "AppUI/Views/ViewContext.h"
#include "Base/UniqueFd.h"
#include "Platform/LoginItemAutostart.h"
#include "Support/ProbeInput.h"

#include <QApplication>
#include <QComboBox>
#include <QSocketNotifier>
#include <QTimer>

#include <xcb/xcb.h>

#include <cstdlib>
#include <fcntl.h>
#include <iostream>
#include <string>
#include <unistd.h>

namespace {

using namespace ruvo;

void say(const std::string& line) { std::cout << line << std::endl; }

int relaunch(int argc, char** argv, const char* log) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    Preferences preferences = Preferences::standard();
    AppLanguageSetting setting(preferences);
    AppLanguage atLaunch = setting.atLaunch();
    ObservedPreferences observed(preferences);
    GlobalHotKeys hotKeys(observed, nullptr);
    LoginItemAutostart login(QCoreApplication::applicationFilePath().toStdString());
    AnimationTimeline timeline;
    auto model = testing::bareModel(preferences, interfaceLanguage(atLaunch));
    ViewContext context(*model, timeline);
    SettingsView view(context, {observed, login, hotKeys, atLaunch, {}});
    view.show();

    bool first = false;
    {
        UniqueFd fd(::open(log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600));
        if (!fd) return 2;
        first = ::lseek(fd.get(), 0, SEEK_END) == 0;
        std::string line = std::to_string(::getpid()) + " " + view.loginSwitch()->accessibleName().toStdString() + "\n";
        if (::write(fd.get(), line.data(), line.size()) != ssize_t(line.size())) return 2;
    }
    if (first) {
        QTimer::singleShot(0, [&view] {
            view.languagePicker()->setCurrentIndex(2);
            emit view.languagePicker()->activated(2);
            if (!view.restartButton()->isVisibleTo(&view)) QCoreApplication::exit(3);
            view.restartButton()->click();
        });
    }
    return application.exec();
}

int hotKey(int argc, char** argv) {
    QApplication application(argc, argv);
    Preferences preferences(argv[2]);
    ObservedPreferences observed(preferences);
    GlobalHotKeys hotKeys(observed, KeyGrabber::forApplication());
    AddItemShortcut::registerAction(hotKeys, [] { say("fired"); });
    LoginItemAutostart login(QCoreApplication::applicationFilePath().toStdString());
    AnimationTimeline timeline;
    auto model = testing::bareModel(preferences, Language::portuguese);
    ViewContext context(*model, timeline);
    SettingsView view(context, {observed, login, hotKeys, AppLanguage::automatic, {}});
    view.show();
    auto report = [&] { say("description " + AddItemShortcut::description(hotKeys)); };
    QObject::connect(&hotKeys, &GlobalHotKeys::bindingChanged, report);
    report();

    testing::ProbeInput input([&](const std::string& line) {
        if (line == "record") {
            view.activateWindow();
            view.hotKeyRecorder()->startRecording();
            say(view.hotKeyRecorder()->isRecording() ? "recording" : "not recording");
        } else if (line == "ping") {
            testing::answerPing();
        }
    });
    return application.exec();
}

} // namespace

int main(int argc, char** argv) {
    std::string mode = argc > 1 ? argv[1] : "";
    const char* log = std::getenv("RUVO_RELAUNCH_LOG");
    if (argc == 1 && log) return relaunch(argc, argv, log);
    if (mode == "hotkey" && argc == 3) return hotKey(argc, argv);
    std::cerr << "usage: RUVO_RELAUNCH_LOG=<log> ruvo_settings_probe | ruvo_settings_probe hotkey <preferences>\n";
    return 2;
}
