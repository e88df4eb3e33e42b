/*
 * Builds and drives the floating add-item window. The nested Panel forwards its resizes, moves and
 * loss of activation through three callbacks, which makePanel wires to the controller. show builds
 * the panel on its first call and sizes it to the form. It places the panel with placement on the
 * screen under the pointer, records that top edge in pinnedTop_, and activates the window. A later
 * resize is pulled back to that top, a move adopts the new top, and losing activation hides the
 * panel one event-loop turn later unless the focus went somewhere the code lets it keep.
 */
#include "App/AddItemPanel.h"

#include "AppModel/AppModel.h"
#include "AppUI/AddItem/AddItemView.h"
#include "DesktopKit/Translucency.h"
#include "WindowSystem/WindowStates.h"

#include <QApplication>
#include <QCursor>
#include <QFileDialog>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <cmath>
#include <functional>

namespace ruvo {

// The panel's window: it reports its own moves, resizes and loss of the keyboard to the controller.
class AddItemPanelController::Panel : public QWidget {
public:
    std::function<void()> resized;
    std::function<void()> moved;
    std::function<void()> resignedKey;

    Panel() : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
        Translucency::request(*this);
        setObjectName("addItemPanel");
        setWindowTitle("Ruvo");
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        if (resized) resized();
    }
    void moveEvent(QMoveEvent* event) override {
        QWidget::moveEvent(event);
        if (moved) moved();
    }
    void changeEvent(QEvent* event) override {
        QWidget::changeEvent(event);
        // ActivationChange comes both when the window gains and when it loses activation; only the
        // loss is forwarded.
        if (event->type() == QEvent::ActivationChange && !isActiveWindow() && resignedKey) resignedKey();
    }
};

QPointF AddItemPanelController::placement(const QRectF& available, double panelWidth) {
    // Worked example: an available area at (0, 0) sized 1920 × 1080 with a 600-wide panel gives x
    // = 960 − 300 = 660 and y = 0 + 0.22 × 1080 = 237.6.
    return QPointF(available.center().x() - panelWidth / 2, available.top() + topFraction * available.height());
}

AddItemPanelController::AddItemPanelController(AppModel& model, const ViewEnvironment& environment, QObject* parent)
    : QObject(parent), context_(model, environment), form_(model.homeDirectory()) {}

AddItemPanelController::~AddItemPanelController() = default;

QWidget* AddItemPanelController::panel() const { return panel_.get(); }

bool AddItemPanelController::isVisible() const { return panel_ && panel_->isVisible(); }

void AddItemPanelController::makePanel() {
    panel_ = std::make_unique<Panel>();
    // The layout is parented to the panel and is destroyed with it.
    auto* layout = new QVBoxLayout(panel_.get());
    layout->setContentsMargins(0, 0, 0, 0);
    // The window takes the form's size, which follows the rows shown.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // The view's close request goes through a guarded pointer, so a request that arrives after the
    // controller is gone does nothing.
    QPointer<AddItemPanelController> self(this);
    view_ = new AddItemView(context_, form_, [self] {
        if (self) self->hide();
    });
    layout->addWidget(view_);
    // These capture a raw `this`: the panel is owned by panel_, so the callbacks live no longer
    // than the controller.
    panel_->resized = [this] { panelResized(); };
    panel_->moved = [this] { panelMoved(); };
    panel_->resignedKey = [this] { panelResignedKey(); };
    // Forces the native window to exist, so windowHandle() below is not null when the window
    // states are set.
    panel_->winId();
    QWindow* window = panel_->windowHandle();
    // A transient panel: never in the taskbar or pager, whatever the taskbar icon's setting.
    WindowStates::set(
        window, {WindowStates::State::above, WindowStates::State::skipTaskbar, WindowStates::State::skipPager}, true);
    WindowStates::setOnAllDesktops(window, true);
}

void AddItemPanelController::show(uint32_t eventTime) {
    if (!panel_) makePanel();
    // The layout's size is settled first, so width() is the final width that placement centres.
    panel_->adjustSize();
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    // With no screen at all, the panel is shown wherever it already is, and pinnedTop_ keeps its
    // last value.
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (screen) {
        QPointF place = placement(QRectF(screen->availableGeometry()), panel_->width());
        // Rounded to the nearest pixel: 237.6 gives a pinned top of 238.
        pinnedTop_ = int(std::lround(place.y()));
        panel_->move(int(std::lround(place.x())), *pinnedTop_);
    }
    panel_->show();
    panel_->raise();
    panel_->activateWindow();
    // `eventTime` is passed through; 0 when no key event asked for the panel.
    WindowStates::activate(panel_->windowHandle(), eventTime);
}

void AddItemPanelController::hide() {
    if (panel_) panel_->hide();
}

void AddItemPanelController::panelResized() {
    // This returns early when the top already matches, so the move it makes does not start another
    // correction. That move then passes through panelMoved, which stores the same top.
    if (!panel_ || !pinnedTop_ || panel_->y() == *pinnedTop_) return;
    panel_->move(panel_->x(), *pinnedTop_);
}

void AddItemPanelController::panelMoved() {
    // Only a placed panel has a top to keep; a drag moves it.
    if (panel_ && pinnedTop_) pinnedTop_ = panel_->y();
}

void AddItemPanelController::panelResignedKey() {
    // Checked once the focus change is complete: by then the new active window is known.
    QPointer<AddItemPanelController> self(this);
    // The timer has `this` as its context, and the guarded pointer also covers the controller
    // being destroyed before the timer fires.
    QTimer::singleShot(0, this, [self] {
        if (!self || !self->panel_ || !self->panel_->isVisible()) return;
        if (self->panel_->isActiveWindow()) return;
        if (QApplication::activeModalWidget()) return;
        // A file dialog opened from the form leaves the panel shown, even if the dialog is not
        // modal.
        if (qobject_cast<QFileDialog*>(QApplication::activeWindow())) return;
        self->hide();
    });
}

} // namespace ruvo
