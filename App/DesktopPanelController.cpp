/*
 * Builds the panel window lazily on the first `show`, places it from the stored frame text on the
 * screen that frame meets, and sets the window states of the current mode. Preference changes
 * arrive queued and re-apply the mode. The shade follows whether the bare desktop is focused
 * (desktop mode) or whether the panel is active (app mode). The layout toggle animates the frame
 * on the views' timeline. The frame is saved after the panel's own moves, after resizes, after the
 * animation and after window-manager moves that happen outside an animation. `hide` undoes
 * everything `show` set up, and the destructor calls it.
 */
#include "App/DesktopPanelController.h"

#include "App/DesktopPanel.h"
#include "App/ResizeEdgesView.h"
#include "AppModel/AppModel.h"
#include "AppUI/Support/TimelineAnimation.h"
#include "AppUI/Views/RenameOrigin.h"
#include "AppUI/Views/ViewContext.h"
#include "DesktopKit/Translucency.h"
#include "WindowSystem/DesktopPanelRootWatch.h"
#include "WindowSystem/WindowStates.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include <cmath>
#include <string>

#include "AppUI/Views/DesktopPanelGlass.h"
#include "AppUI/Views/DesktopPanelView.h"

namespace ruvo {
namespace {

// Used when the options give no factory; both callbacks go to the view unchanged.
std::unique_ptr<QWidget> defaultContent(ViewContext& context, std::function<void()> onToggleLayout,
                                        std::function<void()> onOpenSettings) {
    return std::make_unique<DesktopPanelView>(context, std::move(onToggleLayout), std::move(onOpenSettings));
}

} // namespace

// Every lambda captures a QPointer to the controller, so a queued call that runs after the
// controller is gone does nothing.
DesktopPanelController::DesktopPanelController(AppModel& model, ObservedPreferences& preferences,
                                               const ViewEnvironment& environment, std::function<void()> onOpenSettings,
                                               DesktopPanelOptions options, QObject* parent)
    : QObject(parent), model_(&model), observed_(preferences), preferences_(preferences.preferences()),
      environment_(environment), onOpenSettings_(std::move(onOpenSettings)), options_(std::move(options)) {
    if (!options_.makeContent) options_.makeContent = defaultContent;
    QPointer<DesktopPanelController> self(this);
    // New values only; each applied in a task of its own.
    connect(
        &observed_, &ObservedPreferences::changed, this,
        [self](const std::string& key) {
            // Before the first `show` and after `hide` there is no panel, so changes are dropped;
            // `show` applies the mode itself.
            if (!self || !self->panel_) return;
            // Ends any raise first, so `raised_` does not carry over into the new mode;
            // `applyMode` then sets the new mode's states.
            if (key == AppPreferences::windowModeKey) {
                self->lower();
                self->applyMode();
            } else if (key == AppPreferences::showDockIconKey && self->mode() == WindowMode::app) {
                self->applyMode();
            }
        },
        Qt::QueuedConnection);
    // The key rule depends on `rendersRenaming`, so each change of the renaming is passed on to
    // the window manager.
    connect(model_.data(), &AppModel::renamingIDChanged, this, [self] {
        if (!self || !self->panel_ || !self->model_) return;
        self->panel_->updateAcceptsKey();
        // The click that started the renaming here could not give a desktop panel the keyboard. A renaming begun in
        // another window leaves the focus there.
        if (self->mode() == WindowMode::desktop && self->rendersRenaming()) self->panel_->activateWindow();
    });
}

// Tears down the window, the watches and the animation together with the controller.
DesktopPanelController::~DesktopPanelController() { hide(); }

// Read from the preferences on each call, so a change is seen at once.
WindowMode DesktopPanelController::mode() const { return currentWindowMode(preferences_); }

// False without a model, without a context (no panel built) or without a renaming; otherwise the
// rename's origin decides whether it opens in this panel's context.
bool DesktopPanelController::rendersRenaming() const {
    if (!model_ || !context_ || !model_->renamingID()) return false;
    return RenameOrigin::of(*model_).opensIn(*context_, *model_->renamingID());
}

// Called only from `show` when no panel exists. The context comes first because the key rule, the
// glass and the content all use it.
void DesktopPanelController::makePanel() {
    context_ = std::make_unique<ViewContext>(*model_, environment_);

    // Created without a parent; the controller deletes it in `hide`.
    auto* panel = new DesktopPanel();
    panel->setWindowTitle(QStringLiteral("Ruvo"));
    panel->setObjectName(QStringLiteral("desktopPanel"));
    // The result of the translucency request tells the glass whether to draw translucent.
    const bool translucent = Translucency::request(*panel);
    panel_ = panel;

    QPointer<DesktopPanelController> self(this);
    QPointer<AppModel> model = model_;
    // App mode always takes keys; desktop mode takes them only while this view renders a renaming.
    // The rule answers false once the controller or the model is gone.
    panel->setAcceptsKey([self, model] {
        if (!self || !model) return false;
        return self->mode() == WindowMode::app || self->rendersRenaming();
    });
    // A move is refused only while the link focus rests on an item; without a focus state or a
    // focus, it is allowed.
    QPointer<LinkFocusState> focus(&context_->linkFocus());
    panel->setAllowsMove(
        [focus] { return !focus || !focus->focus() || focus->focus()->kind != AppModel::LinkFocus::Kind::item; });

    auto* glass = new DesktopPanelGlass(panel);
    glass->setTranslucent(translucent);
    glass->setEnvironment(&context_->environment());
    glass_ = glass;
    std::unique_ptr<QWidget> content = options_.makeContent(
        *context_,
        [self] {
            if (self) self->toggleLayout();
        },
        onOpenSettings_);
    // The glass becomes the parent and owner of the content, so the unique_ptr lets go of it.
    QWidget* host = content.release();
    host->setParent(glass);
    auto* edges = new ResizeEdgesView(panel);
    // Called when a resize through the edges ends, so the resized frame is stored.
    edges->setOnResized([self] {
        if (self) self->saveFrame();
    });
    panel->setLayers(glass, host, edges);

    connect(panel, &DesktopPanel::moveEnded, this, &DesktopPanelController::saveFrame);
    // During the layout animation the frame is only in between; `finish` saves the final one
    // instead.
    connect(panel, &DesktopPanel::movedByWindowManager, this, [self] {
        if (self && !self->animatingLayout_) self->saveFrame();
    });
    // Only app mode follows the active state; in desktop mode the shade follows
    // `updateDesktopFocus`.
    connect(panel, &DesktopPanel::activeChanged, this, [self](bool active) {
        if (self && self->mode() == WindowMode::app) self->setShade(active);
    });
}

// Keeps the order of `QGuiApplication::screens()`. `main` is the primary screen's index, or stays
// empty when no primary is listed; for example, with three screens and the second as primary,
// `main` is 1.
std::vector<DesktopPanelGeometry::Screen> DesktopPanelController::screens(std::optional<size_t>& main) const {
    std::vector<DesktopPanelGeometry::Screen> list;
    const auto all = QGuiApplication::screens();
    main.reset();
    for (qsizetype i = 0; i < all.size(); ++i) {
        list.push_back({QRectF(all[i]->geometry()), QRectF(all[i]->availableGeometry())});
        if (all[i] == QGuiApplication::primaryScreen()) main = size_t(i);
    }
    return list;
}

// Without a stored text the first placement is used; with text that does not parse, the panel
// lands at the bottom-left of the main screen's visible area at its minimum size.
void DesktopPanelController::place() {
    if (!panel_) return;
    std::optional<size_t> main;
    auto list = screens(main);
    std::optional<QString> text;
    if (auto stored = preferences_.string(frameKey)) text = QString::fromStdString(*stored);
    auto placement = DesktopPanelGeometry::place(DesktopPanelGeometry::storedFrame(text, list, main), list, main);
    // Without a screen there is nowhere to put it.
    if (!placement) return;
    maximumSize_ = placement->maximumSize;
    // The widget's maximum is the rounded size; `toggleLayout` reads it back from the widget.
    panel_->setMaximumSize(QSize(qRound(maximumSize_.width()), qRound(maximumSize_.height())));
    panel_->setFrame(placement->frame);
}

// Connects only once. Every connection uses `screenWatch_` as its context, so resetting it in
// `hide` cuts them all.
void DesktopPanelController::followScreens() {
    if (screenWatch_) return;
    screenWatch_ = std::make_unique<QObject>();
    QPointer<DesktopPanelController> self(this);
    auto again = [self] {
        if (self && self->panel_) self->place();
    };
    // Captures `this` for the context object; it runs only while `screenWatch_` exists.
    auto watchScreen = [this, again](QScreen* screen) {
        connect(screen, &QScreen::geometryChanged, screenWatch_.get(), again);
        connect(screen, &QScreen::availableGeometryChanged, screenWatch_.get(), again);
    };
    for (QScreen* screen : QGuiApplication::screens()) watchScreen(screen);
    // A new screen is watched like the others and the panel is placed again.
    connect(qGuiApp, &QGuiApplication::screenAdded, screenWatch_.get(), [watchScreen, again](QScreen* screen) {
        watchScreen(screen);
        again();
    });
    connect(qGuiApp, &QGuiApplication::screenRemoved, screenWatch_.get(), again);
    connect(qGuiApp, &QGuiApplication::primaryScreenChanged, screenWatch_.get(), again);
}

// The panel is built and placed first. `lower` ends any raise left over, and the mode's states are
// set before the panel is shown.
void DesktopPanelController::show() {
    if (!model_) return;
    if (!panel_) makePanel();
    place();
    lower();
    applyMode();
    panel_->show();
    followScreens();
}

// Each step also works when no panel was ever built, which lets the destructor call it
// unconditionally.
void DesktopPanelController::hide() {
    lower();
    stopFollowingDesktopFocus();
    if (layoutAnimation_) layoutAnimation_->stop();
    animatingLayout_ = false;
    screenWatch_.reset();
    if (panel_) {
        panel_->hide();
        // Deleting the panel also deletes the glass, the content and the edges, which are its
        // children, and clears `panel_` and `glass_`. The context is reset only after the content
        // built on it is gone.
        delete panel_.data();
    }
    context_.reset();
}

void DesktopPanelController::applyMode() {
    if (!panel_) return;
    QWidget* panel = panel_;
    // Forces a native window, so `windowHandle()` is not null even before the first show.
    panel_->winId();
    QWindow* window = panel->windowHandle();
    using WindowStates::State;
    // The states first: a change of the focus flag puts back the ones asked for.
    if (mode() == WindowMode::desktop) {
        // Kept below the other windows, out of taskbars and pagers, and on every desktop. The
        // shade starts light and then follows the desktop focus.
        WindowStates::set(window, {State::below, State::skipTaskbar, State::skipPager}, true);
        WindowStates::setOnAllDesktops(window, true);
        panel_->updateAcceptsKey();
        setShade(false);
        startFollowingDesktopFocus();
        return;
    }
    stopFollowingDesktopFocus();
    // The option, when set, wins over the stored preference.
    bool listed = options_.showDockIcon ? options_.showDockIcon() : AppPreferences::showDockIcon(preferences_);
    WindowStates::set(window, {State::below}, false);
    WindowStates::set(window, {State::skipTaskbar, State::skipPager}, !listed);
    WindowStates::setOnAllDesktops(window, false);
    panel_->updateAcceptsKey();
    // The shade matches whether the panel is active at this moment.
    setShade(panel_->isActiveWindow());
}

// Without a panel, turns the preference on and shows the panel; it returns when `show` built
// nothing because the model is gone.
void DesktopPanelController::bringForward() {
    if (!panel_) {
        preferences_.set(std::string(AppPreferences::showDesktopPanelKey), true);
        show();
        if (!panel_) return;
    }
    if (mode() == WindowMode::app) {
        panel_->show();
        panel_->raise();
        panel_->activateWindow();
        return;
    }
    // Desktop mode drops the below state only for this raise. `raised_` lets `lower` or a change
    // of the active window put it back.
    WindowStates::set(panel_->windowHandle(), {WindowStates::State::below}, false);
    panel_->show();
    panel_->raise();
    raised_ = true;
}

// Does nothing unless raised. The below state is restored only in desktop mode, because app mode
// never set it.
void DesktopPanelController::lower() {
    if (!raised_) return;
    raised_ = false;
    if (panel_ && mode() == WindowMode::desktop)
        WindowStates::set(panel_->windowHandle(), {WindowStates::State::below}, true);
}

// Keeps the raise while no window is reported active (id 0) or while the active window is one of
// this application's own top-level windows. The `handle()` check stops `winId()` from creating
// native windows for windows that have none.
void DesktopPanelController::activeWindowChanged() {
    if (!raised_ || !rootWatch_) return;
    std::uint32_t active = rootWatch_->activeWindow();
    if (active == 0) return;
    for (QWindow* window : QGuiApplication::topLevelWindows())
        if (window->handle() && std::uint32_t(window->winId()) == active) return;
    lower();
}

// The glass is told every time; the signal fires only when the value changes.
void DesktopPanelController::setShade(bool focused) {
    if (!glass_) return;
    glass_->setShaded(focused);
    if (focused == shaded_) return;
    shaded_ = focused;
    emit shadeChanged(focused);
}

// The root watch is created once. When `create` yields nothing, the shade is not followed.
void DesktopPanelController::startFollowingDesktopFocus() {
    if (!rootWatch_) {
        rootWatch_ = DesktopPanelRootWatch::create();
        if (!rootWatch_) return;
        QPointer<DesktopPanelController> self(this);
        connect(rootWatch_.get(), &DesktopPanelRootWatch::desktopChanged, this, [self] {
            if (self) self->updateDesktopFocus();
        });
        connect(rootWatch_.get(), &DesktopPanelRootWatch::activeWindowChanged, this, [self] {
            if (self) self->activeWindowChanged();
        });
        // Losing the application focus ends a raise. The watch is the context, so this connection
        // ends with the watch.
        connect(qGuiApp, &QGuiApplication::applicationStateChanged, rootWatch_.get(),
                [self](Qt::ApplicationState state) {
                    if (self && state != Qt::ApplicationActive) self->lower();
                });
    }
    updateDesktopFocus();
}

void DesktopPanelController::stopFollowingDesktopFocus() {
    rootWatch_.reset();
    // Reset so that the next start compares against false and sets the shade when the desktop is
    // focused.
    desktopFocused_ = false;
}

void DesktopPanelController::updateDesktopFocus() {
    if (!rootWatch_) return;
    // Gets the panel's native id, or 0 without a panel.
    bool focused = rootWatch_->isBareDesktop(panel_ ? WindowStates::nativeId(panel_->windowHandle()) : 0);
    if (focused == desktopFocused_) return;
    desktopFocused_ = focused;
    setShade(focused);
}

// Works on the screen the current frame meets. For example, with a visible area 1920 wide and a
// frame 300 wide (below 520), the panel goes to the maximum width 998 and 300 is stored as the
// narrow width. From 600 wide, it goes back to the stored width, or to round(0.26 × 1920) = 499.
void DesktopPanelController::toggleLayout() {
    if (!panel_) return;
    std::optional<size_t> main;
    auto list = screens(main);
    QRectF frame = panel_->frame();
    auto screen = DesktopPanelGeometry::screenFor(frame, list, main);
    if (!screen) return;
    std::optional<double> stored;
    if (auto width = preferences_.number(narrowWidthKey)) stored = *width;
    // The rounded maximum that `place` set on the widget.
    QSizeF maxSize(panel_->maximumSize());
    auto toggle = DesktopPanelGeometry::toggle(frame, list[*screen].visible, maxSize, stored);
    if (toggle.narrowWidthToStore) preferences_.set(narrowWidthKey, *toggle.narrowWidthToStore);

    // The view lays out at its final width while the window's frame moves.
    if (glass_)
        glass_->holdContentWidth(int(std::lround(toggle.frame.width())),
                                 toggle.rightEdgeStays ? Qt::RightEdge : Qt::LeftEdge);
    // Set before the frame starts to change, so the window manager's move reports are not saved.
    animatingLayout_ = true;
    if (layoutAnimation_) layoutAnimation_->stop();
    QPointer<DesktopPanelController> self(this);
    auto finish = [self] {
        if (!self) return;
        self->animatingLayout_ = false;
        if (self->glass_) self->glass_->releaseContentWidth();
        self->saveFrame();
    };
    // With reduced motion, the frame jumps to its target and is saved at once.
    bool reduce = context_ && context_->environment().reduceMotion();
    if (reduce) {
        panel_->setFrame(toggle.frame);
        finish();
        return;
    }
    // On the views' timeline, as the view's own fade is. The one before, stopped, goes now: none of its signals runs.
    layoutAnimation_ =
        std::make_unique<TimelineAnimation>(environment_.timeline(), QEasingCurve::InOutCubic, layoutDuration);
    // Each component moves linearly with the eased progress; for example, x going from 100 to 60
    // is at 80 when progress is 0.5.
    layoutAnimation_->setStartValue(0);
    layoutAnimation_->setEndValue(1);
    QPointer<DesktopPanel> panel = panel_;
    const QRectF from = frame, to = toggle.frame;
    connect(layoutAnimation_.get(), &TimelineAnimation::valueChanged, this, [panel, from, to](double progress) {
        if (!panel) return;
        panel->setFrame(QRectF(from.x() + (to.x() - from.x()) * progress, from.y() + (to.y() - from.y()) * progress,
                               from.width() + (to.width() - from.width()) * progress,
                               from.height() + (to.height() - from.height()) * progress));
    });
    // Releases the held content width and saves the final frame.
    connect(layoutAnimation_.get(), &TimelineAnimation::finished, this, finish);
    layoutAnimation_->start();
}

void DesktopPanelController::saveFrame() {
    if (!panel_) return;
    // The unrounded frame is stored, in the form that `frameFromText` reads back.
    preferences_.set(frameKey, DesktopPanelGeometry::frameText(panel_->frame()).toStdString());
    emit frameSaved();
}

} // namespace ruvo
