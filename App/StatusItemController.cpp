/*
 * Owns the tray icon and its quick-action menu, and creates both only once a tray exists: at once
 * through showIfTrayAvailable, or later through a coroutine that checks every trayRetryInterval
 * seconds. makeIcon builds the icon, its menu and the geometry tracker. The menu is rebuilt from
 * the model each time it opens, and the Alt state at that moment decides which entries fillMenu
 * asks for. A chosen entry comes back through perform, which calls the model or the shell
 * callbacks in StatusItemActions. running_ is kept even while there is no icon, so an icon made
 * later starts with the right image.
 */
#include "App/StatusItemController.h"

#include "App/StatusIcon.h"
#include "App/StatusItemGeometry.h"
#include "AppModel/AppModel.h"
#include "AppUI/Support/ModifierKeys.h"
#include "AppUI/Support/PopoverLog.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMenu>

#include <algorithm>

namespace ruvo {

StatusItemController::StatusItemController(AppModel& model, StatusItemActions actions,
                                           std::shared_ptr<ModelClock> clock, std::function<bool()> trayAvailable,
                                           QObject* parent)
    : QObject(parent), model_(model), actions_(std::move(actions)), clock_(std::move(clock)),
      trayAvailable_(std::move(trayAvailable)) {}

// Cancelling ends the tray watch at its next wake-up. The geometry tracker goes before the icon it
// watches, and the icon goes before the menu set as its context menu.
StatusItemController::~StatusItemController() {
    if (trayWatch_) trayWatch_->cancel();
    geometry_.reset();
    icon_.reset();
    menu_.reset();
    menuKeys_.reset();
}

bool StatusItemController::showIfTrayAvailable() {
    if (!trayAvailable_()) return false;
    makeIcon();
    return true;
}

void StatusItemController::watchForTray() {
    trayWatch_ = std::make_shared<Cancellation>();
    // The coroutine holds only a QPointer and shared pointers, so a destroyed controller or a
    // cancelled token ends it quietly when it next wakes.
    watch(QPointer<StatusItemController>(this), clock_, trayWatch_);
}

QCoro::Task<> StatusItemController::watch(QPointer<StatusItemController> controller, std::shared_ptr<ModelClock> clock,
                                          std::shared_ptr<Cancellation> cancellation) {
    // With interval 5 and period 120, waited takes the values 5, 10, …, 120: that is 24 pauses,
    // and the last check comes 120 s after the start.
    for (double waited = trayRetryInterval; waited <= trayRetryPeriod; waited += trayRetryInterval) {
        auto pause = clock->pause(trayRetryInterval, cancellation);
        co_await pause;
        // The controller may have been destroyed during the pause, so it is read again after every
        // wake-up and never held across co_await.
        StatusItemController* self = controller.data();
        if (!self || cancellation->isCancelled()) co_return;
        if (!self->trayAvailable_()) continue;
        self->makeIcon();
        qCInfo(popoverLog, "a system tray appeared after %.0f s; the icon is in it", waited);
        co_return;
    }
    // Reached only when every check failed; a found tray returns earlier, and a destroyed
    // controller or a cancellation ends without a warning.
    if (controller && !cancellation->isCancelled())
        qCWarning(popoverLog, "still no system tray after %.0f s; the popover stays a window", trayRetryPeriod);
}

void StatusItemController::makeIcon() {
    // The image and tool tip follow running_, which setRunning keeps current even before any icon
    // exists.
    icon_ = std::make_unique<QSystemTrayIcon>(StatusIcon::image(running_));
    icon_->setToolTip(QString::fromStdString(StatusIcon::accessibilityDescription(running_, model_.language())));
    menu_ = std::make_unique<QMenu>();
    // The key watcher is kept if makeIcon runs again; only the icon and the menu are made anew.
    if (!menuKeys_) menuKeys_ = std::make_unique<ModifierKeys>();
    // Built anew each time it opens, from the model at that moment; the stop entry follows Alt while it is open.
    connect(menu_.get(), &QMenu::aboutToShow, this, [this] {
        menuKeys_->start();
        fillMenu();
        menuOpen_ = true;
    });
    // The menu hides before the chosen entry acts: the entry keeps what it read at the click.
    connect(menu_.get(), &QMenu::aboutToHide, this, [this] {
        menuOpen_ = false;
        menuKeys_->stop();
    });
    connect(menuKeys_.get(), &ModifierKeys::isOptionDownChanged, menu_.get(), [this](bool down) {
        // Alt changes while the menu is closed are dropped, because the next opening reads Alt
        // afresh in fillMenu.
        if (menuOpen_) QuickActionMenu::setAltDown(*menu_, down);
    });
    QuickActionMenu::keepOpenOnAlt(*menu_);
    // Filled now as well, so the menu handed to the tray has entries before any aboutToShow.
    fillMenu();
    icon_->setContextMenu(menu_.get());
    connect(icon_.get(), &QSystemTrayIcon::activated, this, &StatusItemController::activated);
    icon_->show();
    // Made after show(), because the tracker looks for the icon's embedded window, which exists
    // only from then on.
    geometry_ = std::make_unique<StatusItemGeometry>(*icon_);
}

void StatusItemController::activated(QSystemTrayIcon::ActivationReason reason) {
    // The context menu is the tray's own answer to a right click. A second left click soon after
    // the first comes as a double click: it toggles all the same.
    if (reason != QSystemTrayIcon::Trigger && reason != QSystemTrayIcon::DoubleClick) return;
    if (actions_.clicked) actions_.clicked();
}

void StatusItemController::setRunning(bool running) {
    // Repeated calls with the same value change nothing.
    if (running == running_) return;
    running_ = running;
    // Without an icon only the flag changes; makeIcon reads it later.
    if (!icon_) return;
    icon_->setIcon(StatusIcon::image(running));
    icon_->setToolTip(QString::fromStdString(StatusIcon::accessibilityDescription(running, model_.language())));
}

void StatusItemController::setShowsDockIcon(bool shows) { showsDockIcon_ = shows; }

std::vector<QuickActionMenu::Entry> StatusItemController::menuEntries(bool altDown) const {
    return QuickActionMenu::trayMenu(model_, showsDockIcon_, altDown);
}

void StatusItemController::fillMenu() {
    menu_->clear();
    // While the watcher runs (the menu is opening), its tracked Alt state is used. Otherwise, as
    // in the first fill inside makeIcon, the keyboard is asked directly.
    bool altDown = menuKeys_ && menuKeys_->isWatching()
                       ? menuKeys_->isOptionDown()
                       : QGuiApplication::queryKeyboardModifiers().testFlag(Qt::AltModifier);
    // An entry triggered after the controller is gone finds a null QPointer and does nothing.
    QPointer<StatusItemController> self(this);
    QuickActionMenu::fill(*menu_, menuEntries(altDown), [self](const QuickActionMenu::Entry& entry) {
        if (self) self->perform(entry);
    });
}

void StatusItemController::perform(const QuickActionMenu::Entry& entry) {
    using QuickActionMenu::Action;
    // Each action reads the model when it runs, not when the menu was built; entry.argument
    // carries the session key or the group UUID as text.
    switch (entry.action) {
    case Action::none: return;
    case Action::undo: model_.undo(); return;
    case Action::focusSession:
        if (actions_.focusSession) actions_.focusSession(entry.argument);
        return;
    case Action::toggleGroup: {
        auto id = Uuid::parse(entry.argument);
        // A group argument that does not parse as a UUID does nothing.
        if (!id) return;
        const auto& groups = model_.groups();
        auto row = std::find_if(groups.begin(), groups.end(),
                                [&](const AppModel::GroupRow& group) { return group.id() == *id; });
        // The group may have gone since the menu was built.
        if (row == groups.end()) return;
        // The group's current isActive decides the direction, so an entry from a stale menu still
        // toggles relative to the present state.
        if (row->isActive)
            model_.stopGroup(*id);
        else
            model_.startGroup(*id);
        return;
    }
    case Action::startAll: model_.startAll(std::nullopt); return;
    case Action::stopAll: model_.stopAll(std::nullopt, false); return;
    // Differs from stopAll only in passing true, which asks for the forced stop.
    case Action::forceStopAll: model_.stopAll(std::nullopt, true); return;
    case Action::addItem:
        if (actions_.addItem) actions_.addItem();
        return;
    case Action::settings:
        if (actions_.openSettings) actions_.openSettings();
        return;
    case Action::quit: QCoreApplication::quit(); return;
    }
}

} // namespace ruvo
