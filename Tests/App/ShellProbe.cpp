// A small program for the shell tests on a real desktop: the application's delegate (tray icon and its menu, the
// popover, the desktop panel) over a model of four running items in two sections, on the X server that DISPLAY
// names, with the preferences and the store given. Nothing of the machine's own processes is shown or stopped.
// It reports on standard output, one line each:
//   "item <name> <id>" for each item at the start, then "ready";
//   "stopped <id>" as the registry is asked to stop an item ("<id>!" for a forced stop);
//   answers to its commands, read from standard input:
//   "ping"                       -> "pong"
//   "popover"                    -> shows the popover, as a click on the tray icon does
//   "windows"                    -> "windows <popover window or 0> <panel window or 0>", of those shown
//   "where <view> <name>"        -> "at <name> <x> <y> <w> <h>" on the screen, or "at <name> none": in the view
//                                   "popover" or "panel" the first shown widget of that object name ("row:<id>"
//                                   for an item's row); in "menu" the entry of the open menu of that object name or
//                                   localisation key
//   "menu"                       -> "menu <title>|<title>|..." of the open menu's shown entries, or "menu none"
//   "menuwindow"                 -> "menuwindow <X window> <x> <y> <w> <h>" of the open menu, where it places its
//                                   window, or "menuwindow none"
//   "fields"                     -> "fields <popover> <panel>": how many name fields each shows
//   "focus"                      -> "focus <popover|panel|other|none> <object name of the focused widget>"
//   "sections"                   -> "section <id> <hovering 0|1> <bulk buttons shown 0|1>" for each section of the
//                                   popover, then "sections end"
//   "groups"                     -> "groups <name>|<name>|..."
//   "running"                    -> "running <the model's running count>"
// Usage: ruvo_shell_probe <preferences file> <store file>

#include "App/AppDelegate.h"
#include "App/PopoverWindow.h"
#include "AppUI/Support/AppLanguage.h"
#include "AppUI/Views/InlineNameField.h"
#include "AppUI/Views/ItemRowView.h"
#include "AppUI/Views/PlainButton.h"
#include "AppUI/Views/ProcessSectionView.h"
#include "ProbeModel.h"
#include "Support/ProbeInput.h"
#include "WindowSystem/WindowStates.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QWindow>

#include <iostream>
#include <sstream>
#include <string>

namespace {

using namespace ruvo;
using testing::place;
using testing::say;

std::string windowOf(QWidget* window) {
    if (!window || !window->isVisible() || !window->windowHandle()) return "0";
    return std::to_string(WindowStates::nativeId(window->windowHandle()));
}

// The first shown widget of that name inside `window`.
QWidget* find(QWidget* window, const std::string& name) {
    if (!window || !window->isVisible()) return nullptr;
    if (name.starts_with("row:")) {
        for (auto* row : window->findChildren<ItemRowView*>())
            if (row->id() == name.substr(4) && row->isVisible()) return row;
        return nullptr;
    }
    for (auto* widget : window->findChildren<QWidget*>(QString::fromStdString(name)))
        if (widget->isVisible()) return widget;
    return nullptr;
}

QMenu* openMenu() { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); }

std::string menuEntries() {
    QMenu* menu = openMenu();
    if (!menu) return "menu none";
    std::string line = "menu ";
    bool first = true;
    for (QAction* action : menu->actions()) {
        if (action->isSeparator() || !action->isVisible()) continue;
        if (!first) line += "|";
        line += action->text().toStdString();
        first = false;
    }
    return line;
}

std::string menuEntry(const std::string& name) {
    QMenu* menu = openMenu();
    if (!menu) return "at " + name + " none";
    for (QAction* action : menu->actions()) {
        if (!action->isVisible()) continue;
        if (action->objectName().toStdString() != name && action->property("key").toString().toStdString() != name)
            continue;
        QRect geometry = menu->actionGeometry(action);
        return "at " + name + " " + place(QRect(menu->mapToGlobal(geometry.topLeft()), geometry.size()));
    }
    return "at " + name + " none";
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: ruvo_shell_probe <preferences file> <store file>\n";
        return 2;
    }
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    testing::ProbeModel probe(argv[1], argv[2]);
    Preferences& preferences = probe.preferences;
    std::vector<DetectedItem> items{testing::makeItem("web", ProcessCategory::server, 4300, {3000}),
                                    testing::makeItem("api", ProcessCategory::server, 4301, {3001}),
                                    testing::makeItem("db", ProcessCategory::database, 4400, {5432}),
                                    testing::makeItem("cache", ProcessCategory::database, 4401, {6379})};
    for (const auto& item : items) say("item " + item.title + " " + item.id);
    AppModelOptions modelOptions;
    modelOptions.language = interfaceLanguage(AppLanguageSetting(preferences).atLaunch());

    AppDelegate delegate(probe.make(std::move(items), modelOptions), preferences, AppDelegateOptions{});
    delegate.applicationDidFinishLaunching();
    probe.reportStops();

    auto popover = [&]() -> QWidget* { return delegate.popover(); };
    auto panel = [&]() -> QWidget* { return delegate.desktopPanel().panel(); };
    auto view = [&](const std::string& name) { return name == "popover" ? popover() : panel(); };

    testing::ProbeInput input([&](const std::string& command) {
        std::istringstream words(command);
        std::string verb;
        words >> verb;
        if (verb == "ping") {
            say("pong");
        } else if (verb == "popover") {
            delegate.showPopover();
        } else if (verb == "windows") {
            say("windows " + windowOf(popover()) + " " + windowOf(panel()));
        } else if (verb == "where") {
            std::string in, name;
            words >> in;
            // The rest of the line: a menu entry's key may hold spaces.
            std::getline(words >> std::ws, name);
            if (in == "menu") {
                say(menuEntry(name));
            } else {
                QWidget* widget = find(view(in), name);
                say("at " + name + " " + (widget ? place(widget) : std::string("none")));
            }
        } else if (verb == "menu") {
            say(menuEntries());
        } else if (verb == "menuwindow") {
            QMenu* menu = openMenu();
            say("menuwindow " +
                (menu && menu->windowHandle() ? windowOf(menu) + " " + place(menu->geometry()) : std::string("none")));
        } else if (verb == "fields") {
            auto count = [](QWidget* window) {
                if (!window || !window->isVisible()) return 0;
                int shown = 0;
                for (auto* field : window->findChildren<InlineNameField*>()) shown += field->isVisible();
                return shown;
            };
            say("fields " + std::to_string(count(popover())) + " " + std::to_string(count(panel())));
        } else if (verb == "focus") {
            QWidget* active = QApplication::activeWindow();
            std::string where = !active               ? "none"
                                : active == popover() ? "popover"
                                : active == panel()   ? "panel"
                                                      : "other";
            QWidget* focused = QApplication::focusWidget();
            say("focus " + where + " " + (focused ? focused->objectName().toStdString() : std::string("-")));
        } else if (verb == "sections") {
            if (QWidget* window = popover(); window && window->isVisible())
                for (auto* section : window->findChildren<ProcessSectionView*>()) {
                    bool buttons = section->startButton()->isVisible() || section->stopButton()->isVisible();
                    say("section " + section->section().id() + " " + (section->isHovering() ? "1" : "0") + " " +
                        (buttons ? "1" : "0"));
                }
            say("sections end");
        } else if (verb == "running") {
            say("running " + std::to_string(delegate.model().runningCount()));
        } else if (verb == "groups") {
            std::string line = "groups ";
            bool first = true;
            for (const auto& group : delegate.model().groups()) {
                if (!first) line += "|";
                line += group.group.name;
                first = false;
            }
            say(line);
        }
    });
    say("ready");
    return QApplication::exec();
}
