#pragma once

#include "App/QuickActionMenu.h"
#include "AppModel/ModelClock.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QSystemTrayIcon>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QMenu;

namespace ruvo {

class AppModel;
class ModifierKeys;
class StatusItemGeometry;

// What the status item asks of the shell.
struct StatusItemActions {
    // A left click on the icon.
    std::function<void()> clicked;
    std::function<void(const std::string& session)> focusSession;
    std::function<void()> addItem;
    std::function<void()> openSettings;
};

// The status item: the icon in the system tray, which shows whether anything runs, and its menu of quick actions,
// built anew from the model each time it opens; without a tray at start, the looking for one. Main thread only.
class StatusItemController : public QObject {
    Q_OBJECT

public:
    // Without a tray at start: how often and how long the tray is looked for again. A desktop session
    // often starts its panel after its autostart programs.
    static constexpr double trayRetryInterval = 5;
    static constexpr double trayRetryPeriod = 120;

    // `trayAvailable` says whether a system tray is there now. The model outlives the controller.
    StatusItemController(AppModel& model, StatusItemActions actions, std::shared_ptr<ModelClock> clock,
                         std::function<bool()> trayAvailable, QObject* parent = nullptr);
    ~StatusItemController() override;

    // Puts the icon in the tray when there is one; true then.
    bool showIfTrayAvailable();
    // Looks for a tray every `trayRetryInterval` for `trayRetryPeriod`; once one appears the icon goes there.
    void watchForTray();

    // Absent while no tray shows the icon.
    QSystemTrayIcon* icon() const { return icon_.get(); }
    // Where the icon is; absent with the icon.
    StatusItemGeometry* geometry() const { return geometry_.get(); }

    // The icon shows whether anything runs.
    void setRunning(bool running);
    // While the taskbar icon is on, the menu carries the quick actions.
    void setShowsDockIcon(bool shows);

    // The entries of the menu now, with Alt held or not.
    std::vector<QuickActionMenu::Entry> menuEntries(bool altDown) const;
    void perform(const QuickActionMenu::Entry& entry);

private:
    void makeIcon();
    void fillMenu();
    void activated(QSystemTrayIcon::ActivationReason reason);
    static QCoro::Task<> watch(QPointer<StatusItemController> controller, std::shared_ptr<ModelClock> clock,
                               std::shared_ptr<Cancellation> cancellation);

    AppModel& model_;
    StatusItemActions actions_;
    const std::shared_ptr<ModelClock> clock_;
    std::function<bool()> trayAvailable_;
    bool running_ = false;
    bool showsDockIcon_ = false;
    std::shared_ptr<Cancellation> trayWatch_;
    std::unique_ptr<QSystemTrayIcon> icon_;
    // Where the icon is, once the tray shows it; the popover waits for it.
    std::unique_ptr<StatusItemGeometry> geometry_;
    std::unique_ptr<QMenu> menu_;
    // Alt while the menu is open: its stop entry follows it.
    std::unique_ptr<ModifierKeys> menuKeys_;
    bool menuOpen_ = false;
};

} // namespace ruvo
