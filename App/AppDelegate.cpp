/*
 * Creates the shell around the one AppModel and wires its parts together. The constructor only
 * builds objects and callbacks: the status item's actions, the default popover-content factory and
 * the settings window. applicationDidFinishLaunching then installs the popover, hooks model
 * changes, starts the bridge, the model and the add-item hot key, and follows the preferences.
 * Each close of the popover schedules a cancellable coroutine that frees its content after
 * contentReleaseDelay, and each show cancels it. The bridge, the hot keys, the add-item panel and
 * the desktop panel are built on first use. The destructor tears things down in a fixed order, so
 * views go before the model they show.
 */
#include "App/AppDelegate.h"

#include "App/AppLog.h"
#include "App/PopoverPlacement.h"
#include "App/SettingsShortcut.h"
#include "App/SettingsWindowController.h"
#include "App/StatusItemGeometry.h"
#include "AppUI/AddItem/AddItemShortcut.h"
#include "AppUI/Settings/SettingsView.h"
#include "AppUI/Support/AppPreferences.h"
#include "AppUI/Support/GlobalHotKeys.h"
#include "AppUI/Support/PopoverLog.h"
#include "AppUI/Views/PopoverView.h"
#include "AppUI/Views/ViewContext.h"
#include "DesktopKit/UiText.h"
#include "Platform/LoginItemAutostart.h"
#include "WindowSystem/KeyGrabber.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QMetaObject>

#include <algorithm>
#include <malloc.h>

namespace ruvo {
namespace {

using SteadyClock = std::chrono::steady_clock;

// duration_cast truncates toward zero: 1.9 ms logs as 1.
long milliseconds(SteadyClock::duration duration) {
    return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(duration).count());
}

} // namespace

// Members are initialised in declaration order. timeline_ exists before environment_ takes it, and
// preferences_ exists before languageAtLaunch_ reads it.
AppDelegate::AppDelegate(std::unique_ptr<AppModel> model, Preferences preferences, AppDelegateOptions options,
                         QObject* parent)
    : QObject(parent), model_(std::move(model)), environment_(timeline_), preferences_(std::move(preferences)),
      widgetStore_(std::move(options.widgetStore)), bridgeOptions_(std::move(options.bridge)),
      clock_(options.clock ? options.clock : std::make_shared<BootClock>()),
      makeContent_(std::move(options.makeContent)), loginItem_(std::move(options.loginItem)),
      languageAtLaunch_(AppLanguageSetting(preferences_.preferences()).selected()) {
    desktopMotion_.apply(environment_);
    // The bridge shares the delegate's clock unless the options gave it one of its own.
    if (!bridgeOptions_.clock) bridgeOptions_.clock = clock_;
    if (!options.trayAvailable) options.trayAvailable = [] { return QSystemTrayIcon::isSystemTrayAvailable(); };
    StatusItemActions tray;
    tray.clicked = [this] { togglePopover(); };
    // This goes through bridge(), so a tray action can be what creates the bridge.
    tray.focusSession = [this](const std::string& session) { bridge().focusSession(session); };
    tray.addItem = [this] { showAddItemPanel(); };
    tray.openSettings = [this] { showSettingsWindow(); };
    statusItem_ =
        std::make_unique<StatusItemController>(*model_, std::move(tray), clock_, std::move(options.trayAvailable));
    // The default factory is installed only when the options gave none. Each call builds a fresh
    // ViewContext, so content rebuilt after a release gets a new one.
    if (!makeContent_)
        makeContent_ = [this](AppModel& model, PopoverActions actions) -> std::unique_ptr<QWidget> {
            PopoverView::Actions popover;
            popover.onAddItem = [this] {
                closePopover();
                showAddItemPanel();
            };
            popover.addItemShortcut = [this] { return AddItemShortcut::description(hotKeys()); };
            popover.onOpenSettings = [this] {
                closePopover();
                showSettingsWindow();
            };
            popover.onQuit = std::move(actions.quit);
            auto context = std::make_unique<ViewContext>(model, environment_);
            auto view = std::make_unique<PopoverView>(*context, preferences_.preferences(), std::move(popover));
            // The view owns its context; it deletes the views inside before its children.
            context.release()->setParent(view.get());
            return view;
        };

    // The settings window and the taskbar icon preference.
    if (!loginItem_)
        loginItem_ = std::make_shared<LoginItemAutostart>(QCoreApplication::applicationFilePath().toStdString());
    settings_ = std::make_unique<SettingsWindowController>(
        [this]() -> std::unique_ptr<QWidget> {
            // One settings context is made on the first settings view and reused by every later
            // one.
            SettingsView::Services services{preferences_, *loginItem_, hotKeys(), languageAtLaunch_, {}};
            if (!settingsContext_) settingsContext_ = std::make_unique<ViewContext>(*model_, environment_);
            return std::make_unique<SettingsView>(*settingsContext_, std::move(services));
        },
        model_->language());
}

AppDelegate::~AppDelegate() {
    // The shortcut and the settings window go first. The panel follows, then the pending content
    // release is cancelled and the model's change hook is cleared, so nothing calls back into a
    // delegate being torn down.
    settingsShortcut_.reset();
    settings_.reset();
    // The panel's views go before the model and the timeline they show.
    addPanel_.reset();
    if (releaseTask_) releaseTask_->cancel();
    model_->setOnChange({});
    // The window's last signals must not reach a delegate that is going away.
    if (popover_) popover_->disconnect(this);
    popover_.reset();
    statusItem_.reset();
    bridge_.reset();
}

WidgetBridge& AppDelegate::bridge() {
    if (!bridge_) bridge_ = std::make_unique<WidgetBridge>(*model_, widgetStore_, bridgeOptions_);
    return *bridge_;
}

void AppDelegate::applicationDidFinishLaunching() {
    // Returns whether a tray took the icon; this choice sets the popover's style below.
    bool tray = statusItem_->showIfTrayAvailable();
    if (!tray) qCWarning(popoverLog, "no system tray; the popover opens as a window");

    installPopover(tray ? PopoverWindow::Style::popover : PopoverWindow::Style::window);
    // The content is built at launch, so the first opening does not have to build it.
    popover_->setContent(makePopoverContent());
    connect(qApp, &QGuiApplication::applicationStateChanged, this, &AppDelegate::applicationStateChanged);

    QPointer<AppDelegate> self(this);
    // The hook holds a guarded pointer, so a change reported after the delegate is gone is
    // dropped.
    model_->setOnChange([self](const std::vector<AppModel::Row>& rows) {
        if (self) self->modelChanged(rows);
    });

    settingsShortcut_ = std::make_unique<SettingsShortcut>([this] { showSettingsWindow(); });
    followPreferences();

    bridge().start();
    model_->start();
    registerAddItemHotKey();

    // With a tray, the popover waits for a click. Without one, it opens at once as a window.
    if (tray) return;
    showPopover();
    // Once a tray appears the icon goes there; the window opened for want of it stays as it is while it is open.
    statusItem_->watchForTray();
}

void AppDelegate::installPopover(PopoverWindow::Style style) {
    // The old window is disconnected before it is replaced and destroyed, so its last signals do
    // not reach this delegate.
    if (popover_) popover_->disconnect(this);
    popover_ = std::make_unique<PopoverWindow>(style);
    connect(popover_.get(), &PopoverWindow::willShow, this, &AppDelegate::popoverWillShow);
    connect(popover_.get(), &PopoverWindow::didShow, this, &AppDelegate::popoverDidShow);
    connect(popover_.get(), &PopoverWindow::didClose, this, &AppDelegate::popoverDidClose);
}

void AppDelegate::modelChanged(const std::vector<AppModel::Row>& rows) {
    // The bridge publishes on every change, but the status item hears only when the running state
    // flips. With no rows, nothing is running.
    bridge().publish();
    bool running = std::any_of(rows.begin(), rows.end(), [](const AppModel::Row& row) { return row.isRunning(); });
    if (running == isAnythingRunning_) return;
    isAnythingRunning_ = running;
    statusItem_->setRunning(running);
}

void AppDelegate::open(const std::vector<RuvoLink>& links) {
    for (const auto& link : links) {
        // The session id is the second path component. With fewer than two components, or when
        // focusing fails, the popover opens instead.
        if (link.host == "session") {
            if (link.pathComponents.size() < 2 || !bridge().focusSession(link.pathComponents[1])) showPopover();
        } else if (link.host != "debug") {
            showPopover();
        }
    }
}

void AppDelegate::togglePopover() {
    if (popover_ && popover_->isShown()) {
        closePopover();
        return;
    }
    showPopover();
}

std::unique_ptr<QWidget> AppDelegate::makePopoverContent() {
    return makeContent_(*model_, PopoverActions{[] { QCoreApplication::quit(); }});
}

void AppDelegate::showPopover() {
    // Does nothing when no popover is installed or it is already shown.
    if (!popover_ || popover_->isShown()) return;
    // Right after start-up the tray may not have taken the icon yet: the popover waits for its place.
    StatusItemGeometry* iconGeometry = statusItem_->geometry();
    if (iconGeometry && iconGeometry->isPending()) {
        QPointer<AppDelegate> self(this);
        // The popover retries itself once the icon's geometry settles. The guarded pointer drops
        // the retry if the delegate is gone by then.
        iconGeometry->whenSettled([self] {
            if (self) self->showPopover();
        });
        return;
    }
    // A pending release is cancelled so the content is not freed while it is being shown.
    if (releaseTask_) releaseTask_->cancel();
    // The window that stood in for a missing tray gives way to a popover once the tray is there.
    if (statusItem_->icon() && popover_->style() == PopoverWindow::Style::window)
        installPopover(PopoverWindow::Style::popover);
    // The content may have been released after the last close; it is rebuilt here.
    if (!popover_->content()) popover_->setContent(makePopoverContent());

    // The anchor computation is timed from t0 to t1 and present() from t1 to t2. showRequestedAt_
    // lets popoverDidShow log the whole time, animation included.
    auto t0 = SteadyClock::now();
    showRequestedAt_ = t0;
    std::optional<QRectF> anchor;
    if (iconGeometry) {
        auto icon = iconGeometry->geometry();
        // The icon's rectangle is used when known, else an anchor at the pointer. Without a
        // geometry object, the anchor stays empty.
        anchor = icon ? QRectF(*icon) : PopoverPlacement::cursorAnchor(QCursor::pos());
    }
    auto t1 = SteadyClock::now();
    popover_->present(anchor);
    auto t2 = SteadyClock::now();
    qCInfo(popoverLog, "popover activate %ld ms, show() %ld ms", milliseconds(t1 - t0), milliseconds(t2 - t1));
}

void AppDelegate::closePopover() {
    if (popover_) popover_->dismiss();
}

void AppDelegate::popoverWillShow() { model_->setIsPresented(true); }

void AppDelegate::popoverDidShow() {
    if (!showRequestedAt_) return;
    // Clearing the request time means a didShow with no request before it logs nothing.
    auto requested = *std::exchange(showRequestedAt_, std::nullopt);
    qCInfo(popoverLog, "popover shown in %ld ms (animation included)", milliseconds(SteadyClock::now() - requested));
}

void AppDelegate::popoverDidClose() {
    // Closing marks the model as not presented, collapses any expanded row and starts the delayed
    // release.
    model_->setIsPresented(false);
    model_->setExpandedID(std::nullopt);
    scheduleContentRelease();
}

void AppDelegate::applicationStateChanged(Qt::ApplicationState state) {
    // Losing application focus dismisses only a shown popover-style window; the window style stays
    // open.
    if (state == Qt::ApplicationActive || !popover_ || popover_->style() != PopoverWindow::Style::popover ||
        !popover_->isShown())
        return;
    popover_->dismiss();
}

void AppDelegate::scheduleContentRelease() {
    if (releaseTask_) releaseTask_->cancel();
    // Each schedule gets a new token after cancelling the previous one, so only the latest wait
    // can release.
    releaseTask_ = std::make_shared<Cancellation>();
    releaseContent(QPointer<AppDelegate>(this), clock_, releaseTask_);
}

QCoro::Task<> AppDelegate::releaseContent(QPointer<AppDelegate> delegate, std::shared_ptr<ModelClock> clock,
                                          std::shared_ptr<Cancellation> cancellation) {
    // Waits contentReleaseDelay on the given clock; the token can cut the wait short.
    auto pause = clock->pause(contentReleaseDelay, cancellation);
    co_await pause;
    AppDelegate* self = delegate.data();
    // After the wait, the content is released only if the delegate still exists, this wait was not
    // cancelled, and the popover is installed and hidden.
    if (!self || cancellation->isCancelled() || !self->popover_ || self->popover_->isShown()) co_return;
    self->popover_->releaseContent();
    qCInfo(popoverLog, "popover content released");
    // The views freed memory all over the heap; glibc gives back on its own only what lies at the heap's end.
    ::malloc_trim(0);
}

DesktopPanelController& AppDelegate::desktopPanel() {
    if (!desktopPanel_) {
        QPointer<AppDelegate> self(this);
        // The settings callback holds a guarded pointer, since the desktop panel may call it after
        // the delegate is gone.
        desktopPanel_ = std::make_unique<DesktopPanelController>(*model_, preferences_, environment_, [self] {
            if (self) self->showSettingsWindow();
        });
    }
    return *desktopPanel_;
}

void AppDelegate::followPreferences() {
    // Each value, the first included, in a task of its own after the current one; the taskbar icon's before the
    // desktop panel's.
    auto later = [this](std::function<void()> apply) {
        // The queued call runs each value after the current event finishes, in the order the calls
        // were queued.
        QMetaObject::invokeMethod(this, std::move(apply), Qt::QueuedConnection);
    };
    connect(&preferences_, &ObservedPreferences::changed, this, [this, later](const std::string& key) {
        // Only these two keys are followed; each value is read when the change arrives, not when
        // the task runs.
        if (key == AppPreferences::showDockIconKey)
            later([this, show = preferences_.showDockIcon()] { applyDockPreference(show); });
        else if (key == AppPreferences::showDesktopPanelKey)
            later([this, show = preferences_.showDesktopPanel()] { applyDesktopPanelPreference(show); });
    });
    later([this, show = preferences_.showDockIcon()] { applyDockPreference(show); });
    // Read again: another program may have written it since this object was made.
    later([this, show = AppPreferences::showDesktopPanel(preferences_.preferences())] {
        applyDesktopPanelPreference(show);
    });
}

void AppDelegate::applyDesktopPanelPreference(bool show) {
    // desktopPanel() creates the controller even when the panel is being hidden. Showing happens
    // only while no panel widget exists yet.
    if (!show)
        desktopPanel().hide();
    else if (!desktopPanel().panel())
        desktopPanel().show();
}

void AppDelegate::reopen() { desktopPanel().bringForward(); }

GlobalHotKeys& AppDelegate::hotKeys() {
    if (!hotKeys_) hotKeys_ = std::make_unique<GlobalHotKeys>(preferences_, KeyGrabber::forApplication());
    return *hotKeys_;
}

void AppDelegate::registerAddItemHotKey() {
    GlobalHotKeys& keys = hotKeys();
    // After the grabber: it sees the hot key's events before the grabber takes them.
    if (!hotKeyTime_) hotKeyTime_ = std::make_unique<HotKeyEventTime>();
    QPointer<AppDelegate> self(this);
    HotKeyStatus status = AddItemShortcut::registerAction(keys, [self] {
        if (self) self->toggleAddItemPanel();
    });
    // A combination another program holds is logged by the hot keys themselves.
    if (status == HotKeyStatus::unavailable)
        qCInfo(popoverLog, "system-wide hot keys are unavailable without X11: the add-item hot key is not registered");
}

void AppDelegate::toggleAddItemPanel() {
    if (addPanel_ && addPanel_->isVisible()) {
        addPanel_->hide();
        return;
    }
    // The time of the latest hot key event lets the window system give the panel focus. It is 0
    // when no event time is being recorded.
    showAddItemPanel(hotKeyTime_ ? hotKeyTime_->latest() : 0);
}

void AppDelegate::showAddItemPanel() { showAddItemPanel(0); }

void AppDelegate::showAddItemPanel(uint32_t eventTime) {
    if (!addPanel_) addPanel_ = std::make_unique<AddItemPanelController>(*model_, environment_);
    addPanel_->show(eventTime);
}

void AppDelegate::showSettingsWindow() { settings_->show(); }

void AppDelegate::applyDockPreference(bool show) {
    // The settings window and the status item are told on every call; the signal is sent only when
    // the value changes. showsDockIcon_ starts false, so a first value of false emits nothing.
    settings_->setShowsInTaskbar(show);
    statusItem_->setShowsDockIcon(show);
    if (show == showsDockIcon_) return;
    showsDockIcon_ = show;
    emit showsDockIconChanged(show);
}

} // namespace ruvo
