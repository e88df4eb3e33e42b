#pragma once

#include "App/AddItemPanel.h"
#include "App/DesktopPanelController.h"
#include "App/PopoverWindow.h"
#include "App/QuickActionMenu.h"
#include "App/RuvoLink.h"
#include "App/StatusItemController.h"
#include "App/WidgetBridge.h"
#include "AppModel/AppModel.h"
#include "AppModel/ModelClock.h"
#include "AppUI/Support/AnimationTimeline.h"
#include "AppUI/Support/AppLanguage.h"
#include "AppUI/Support/AppPreferences.h"
#include "AppUI/Support/DesktopMotion.h"
#include "AppUI/Support/GlobalHotKeys.h"
#include "AppUI/Support/ViewEnvironment.h"
#include "Platform/Preferences.h"
#include "WindowSystem/HotKeyEventTime.h"

#include <QObject>
#include <QPointer>
#include <QSystemTrayIcon>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace ruvo {

class LoginItem;
class SettingsShortcut;
class SettingsWindowController;
class ViewContext;

// What the popover's content may ask of the shell.
struct PopoverActions {
    std::function<void()> quit;
};

// Builds the popover's content for the model; called again after the content was released.
using PopoverContentFactory = std::function<std::unique_ptr<QWidget>(AppModel& model, PopoverActions actions)>;

struct AppDelegateOptions {
    std::shared_ptr<ModelClock> clock;      // the release pause; the model's clock in the application
    std::optional<SharedStore> widgetStore; // the shared container; absent: the widget link stays off
    PopoverContentFactory makeContent;      // default: the popover view
    WidgetBridgeOptions bridge;             // the bridge's clock defaults to `clock`
    std::function<bool()> trayAvailable;    // default: QSystemTrayIcon::isSystemTrayAvailable
    // The settings window's login item; default: the desktop's autostart entry for this program.
    std::shared_ptr<LoginItem> loginItem;
};

// Owns everything the shell shows and the one model of the process, and wires them: the status item with its icon
// and menu of quick actions, the popover window and its content, the add-item panel and its hot key, the settings
// window, the desktop panel and the widget bridge, and the preferences they follow. Main thread only.
class AppDelegate : public QObject {
    Q_OBJECT

public:
    static constexpr double contentReleaseDelay = 20;
    static constexpr double trayRetryInterval = StatusItemController::trayRetryInterval;
    static constexpr double trayRetryPeriod = StatusItemController::trayRetryPeriod;

    // `preferences` are those the popover's menu reads and writes.
    AppDelegate(std::unique_ptr<AppModel> model, Preferences preferences, AppDelegateOptions options,
                QObject* parent = nullptr);
    ~AppDelegate() override;

    // The start-up after the event loop exists: status item, popover, change hook, widget link,
    // the model's loops. Without a system tray it says so, opens the popover as a window and looks
    // for a tray again every `trayRetryInterval` for `trayRetryPeriod`; once one appears the icon goes
    // there, the open window stays open, and the popover is a popover from its next opening on.
    void applicationDidFinishLaunching();

    // Handles each link in turn: a session link focuses that session's terminal, else (or when
    // that fails) opens the popover; "debug" links are ignored; every other opens the popover.
    void open(const std::vector<RuvoLink>& links);

    void showPopover();
    void closePopover();
    // The add-item panel, made at its first use, shown and focused.
    void showAddItemPanel();
    // The settings window, shown and brought to the front.
    void showSettingsWindow();

    // The desktop panel: created at first use, shown while "showDesktopPanel" is on.
    DesktopPanelController& desktopPanel();
    // A start of the program without links while it runs: the desktop panel comes forward.
    void reopen();

    AppModel& model() { return *model_; }
    // The system-wide hot keys, bound in `preferences`; made at first use.
    GlobalHotKeys& hotKeys();
    // Absent until the add-item panel's first use.
    AddItemPanelController* addItemPanel() const { return addPanel_.get(); }
    // Created at first use.
    WidgetBridge& bridge();
    PopoverWindow* popover() const { return popover_.get(); }
    QSystemTrayIcon* statusItem() const { return statusItem_->icon(); }
    bool isAnythingRunning() const { return isAnythingRunning_; }

    // The settings window, the taskbar icon preference and the tray icon's menu.
    SettingsWindowController& settingsWindow() const { return *settings_; }
    // "showDockIcon" as last applied: windows that stand for the application show in the taskbar and
    // pager while it is on, and the tray icon's menu carries the quick actions.
    bool showsDockIcon() const { return showsDockIcon_; }
    void performQuickAction(const QuickActionMenu::Entry& entry) { statusItem_->perform(entry); }

signals:
    void showsDockIconChanged(bool shows);

private:
    // Follows "showDockIcon" and "showDesktopPanel" from now on, each value in a task of its own after the current one.
    void followPreferences();
    void applyDockPreference(bool show);
    // A panel already shown stays as it is: a raise that turned the preference on is not undone.
    void applyDesktopPanelPreference(bool show);

    // A left click on the tray icon: the popover opens, or closes when open.
    void togglePopover();
    void installPopover(PopoverWindow::Style style);
    void popoverWillShow();
    void popoverDidShow();
    void popoverDidClose();
    void applicationStateChanged(Qt::ApplicationState state);
    void scheduleContentRelease();
    static QCoro::Task<> releaseContent(QPointer<AppDelegate> delegate, std::shared_ptr<ModelClock> clock,
                                        std::shared_ptr<Cancellation> cancellation);
    std::unique_ptr<QWidget> makePopoverContent();
    void modelChanged(const std::vector<AppModel::Row>& rows);
    // The add-item panel's hot key: registered at start-up; it shows the panel, or hides it when shown.
    void registerAddItemHotKey();
    void toggleAddItemPanel();
    // `eventTime`: the server time of the key that asked for the panel, 0 when none.
    void showAddItemPanel(uint32_t eventTime);

    std::unique_ptr<AppModel> model_;
    // The views' animations run on it; it outlives every content built.
    AnimationTimeline timeline_;
    DesktopMotion desktopMotion_;
    // The root of every view's environment: it carries the desktop's reduce motion to every container.
    ViewEnvironment environment_;
    // The one bridge from the preferences to those who follow them; before all of them, so that it goes last.
    ObservedPreferences preferences_;
    std::unique_ptr<WidgetBridge> bridge_;
    std::optional<SharedStore> widgetStore_;
    WidgetBridgeOptions bridgeOptions_;
    const std::shared_ptr<ModelClock> clock_;
    // The tray icon and its menu.
    std::unique_ptr<StatusItemController> statusItem_;
    std::unique_ptr<PopoverWindow> popover_;
    bool isAnythingRunning_ = false;
    std::optional<std::chrono::steady_clock::time_point> showRequestedAt_;
    std::shared_ptr<Cancellation> releaseTask_;
    PopoverContentFactory makeContent_;

    // The add-item panel and its hot key.
    std::unique_ptr<GlobalHotKeys> hotKeys_;
    std::unique_ptr<HotKeyEventTime> hotKeyTime_;
    std::unique_ptr<AddItemPanelController> addPanel_;
    // The settings window and the taskbar icon preference; after the hot keys its recorder uses.
    std::shared_ptr<LoginItem> loginItem_;
    std::unique_ptr<SettingsWindowController> settings_;
    // The settings view's context, made with the view.
    std::unique_ptr<ViewContext> settingsContext_;
    std::unique_ptr<SettingsShortcut> settingsShortcut_;
    AppLanguage languageAtLaunch_;
    bool showsDockIcon_ = false;
    // The desktop panel; last, so that it goes first.
    std::unique_ptr<DesktopPanelController> desktopPanel_;
};

} // namespace ruvo
