// A small program for the desktop panel tests: it runs the panel's controller on the X server that DISPLAY names,
// over a model of no items, with content of its own: a button and a stand-in for a process row (the pointer over it
// focuses the row, as a process row does). It reports on standard output, one line each:
//   "window <id>" once the panel is shown, "saved <frame>" for every write of the stored frame, "clicked" when the
//   button was clicked, "focus item" and "focus none" as the pointer enters and leaves the row, "shade <0|1>",
//   "button <x> <y> <w> <h>" and "row <x> <y> <w> <h>" (on the screen), "renaming <0|1>" as a rename starts and
//   ends, "pong".
// It reads commands from standard input: "show", "hide", "bring", "mode <app|desktop>" (written through the
// preferences, as the settings window does), "toggle", "where", "ping", "quit", and through the model "rename start"
// (of the first item), "rename end <name>" (as Return in the field) and "rename cancel" (as Escape).
// With "view" it shows the panel's own view over one running server, "web": "row" and "button" are then its row
// and the row's switch, "header" the view's title, and "stopped <id>" is reported as the registry is asked to stop
// an item; "switch enter", "switch press" and "switch release" tell what of the pointer reached the switch.
// Usage: ruvo_desktop_panel_probe <preferences file> <store file> [view]

#include "App/DesktopPanel.h"
#include "App/DesktopPanelController.h"
#include "AppUI/Support/AnimationTimeline.h"
#include "AppUI/Views/DesktopPanelView.h"
#include "AppUI/Views/ItemRowView.h"
#include "AppUI/Views/MiniSwitch.h"
#include "AppUI/Views/PlainLabel.h"
#include "AppUI/Views/ViewContext.h"
#include "ProbeModel.h"
#include "Support/ProbeInput.h"
#include "WindowSystem/WindowStates.h"

#include <QApplication>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWindow>

#include <iostream>
#include <string>

namespace {

using namespace ruvo;
using testing::place;
using testing::say;

// The pointer over it focuses an item, as over a process row.
class RowStandIn : public QWidget {
public:
    explicit RowStandIn(LinkFocusState& focus) : focus_(focus) { setFixedHeight(60); }

protected:
    void enterEvent(QEnterEvent*) override {
        focus_.setFocus(AppModel::LinkFocus::item("row"));
        say("focus item");
    }
    void leaveEvent(QEvent*) override {
        focus_.setFocus(std::nullopt);
        say("focus none");
    }

private:
    LinkFocusState& focus_;
};

// Says what of the pointer reaches a row's switch, so that a click that did not arrive shows where it was lost.
class SwitchWatch : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!qobject_cast<MiniSwitch*>(watched)) return false;
        switch (event->type()) {
        case QEvent::Enter: say("switch enter"); break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: say("switch press"); break;
        case QEvent::MouseButtonRelease: say("switch release"); break;
        default: break;
        }
        return false;
    }
};

} // namespace

int main(int argc, char** argv) {
    const bool realView = argc == 4 && std::string(argv[3]) == "view";
    if (argc != 3 && !realView) {
        std::cerr << "usage: ruvo_desktop_panel_probe <preferences file> <store file> [view]\n";
        return 2;
    }
    QApplication application(argc, argv);
    testing::ProbeModel probe(argv[1], argv[2]);
    Preferences& preferences = probe.preferences;
    QApplication::setQuitOnLastWindowClosed(false);
    ObservedPreferences observed(preferences);
    std::vector<DetectedItem> items;
    if (realView) items.push_back(testing::makeItem("web", ProcessCategory::server, 4242, {3000}));
    std::unique_ptr<AppModel> model = probe.make(std::move(items));
    AnimationTimeline timeline;
    SwitchWatch switchWatch;
    if (realView) {
        model->start();
        probe.reportStops();
        application.installEventFilter(&switchWatch);
    }

    QPointer<QPushButton> button;
    QPointer<QWidget> row;
    std::function<void()> toggle;
    DesktopPanelOptions options;
    if (!realView)
        options.makeContent = [&](ViewContext& context, std::function<void()> onToggleLayout, std::function<void()>) {
            auto content = std::make_unique<QWidget>();
            auto* layout = new QVBoxLayout(content.get());
            layout->setContentsMargins(40, 40, 40, 40);
            button = new QPushButton(QStringLiteral("Botão"));
            button->setFixedHeight(40);
            QObject::connect(button, &QPushButton::clicked, [] { say("clicked"); });
            layout->addWidget(button);
            row = new RowStandIn(context.linkFocus());
            layout->addWidget(row);
            layout->addStretch(1);
            toggle = std::move(onToggleLayout);
            return content;
        };
    ViewEnvironment environment(timeline);
    DesktopPanelController controller(
        *model, observed, environment, [] {}, std::move(options));
    QObject::connect(&controller, &DesktopPanelController::shadeChanged,
                     [](bool shaded) { say(shaded ? "shade 1" : "shade 0"); });
    QObject::connect(&observed, &ObservedPreferences::changed, [&preferences](const std::string& key) {
        if (key != DesktopPanelController::frameKey) return;
        auto text = preferences.string(key);
        say("saved " + text.value_or(""));
    });

    auto reportWindow = [&] {
        if (!controller.panel()) return;
        // Once mapped, so that the window manager knows it.
        auto* panel = controller.panel();
        QObject::connect(panel->windowHandle(), &QWindow::visibleChanged, panel, [panel](bool visible) {
            if (visible) say("window " + std::to_string(WindowStates::nativeId(panel->windowHandle())));
        });
        if (panel->isVisible()) say("window " + std::to_string(WindowStates::nativeId(panel->windowHandle())));
    };

    QObject::connect(model.get(), &AppModel::renamingIDChanged,
                     [&model] { say(model->renamingID() ? "renaming 1" : "renaming 0"); });

    testing::ProbeInput input([&](const std::string& command) {
        if (command == "show") {
            controller.show();
            reportWindow();
        } else if (command == "hide") {
            controller.hide();
        } else if (command == "bring") {
            controller.bringForward();
        } else if (command.starts_with("mode ")) {
            preferences.set("desktopPanelMode", command.substr(5));
        } else if (command == "toggle") {
            if (toggle) toggle();
        } else if (command == "where") {
            if (realView && controller.panel()) {
                auto* view = controller.panel()->findChild<DesktopPanelView*>();
                auto* line = controller.panel()->findChild<ItemRowView*>();
                // Zeros for what is not shown yet.
                say("header " + (view ? place(view->title()) : std::string("0 0 0 0")));
                say("button " + (line ? place(line->switchControl()) : std::string("0 0 0 0")));
                say("row " + (line ? place(line) : std::string("0 0 0 0")));
            }
            if (button) say("button " + place(button));
            if (row) say("row " + place(row));
        } else if (command == "rename start" && !model->rows().empty()) {
            model->setRenamingID(model->rows().front().id());
        } else if (command.starts_with("rename end ") && model->renamingID()) {
            model->rename(*model->renamingID(), command.substr(11));
        } else if (command == "rename cancel") {
            model->setRenamingID(std::nullopt);
        } else if (command == "ping") {
            testing::answerPing();
        } else if (command == "quit") {
            QApplication::quit();
        }
    });
    return QApplication::exec();
}
