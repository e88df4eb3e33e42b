/*
 * A frameless desktop window that can be dragged by any of its content. An application-wide event
 * filter watches left-button presses, moves and releases aimed at widgets in this window. Once the
 * drag passes its threshold, the press becomes a move: the content is sent a synthetic event far
 * away so that nothing clicks, and setFrame follows the pointer until the release emits moveEnded.
 * setFrame records every position it applies, so moveEvent can tell its own moves from the window
 * manager's, which it reports with movedByWindowManager. setLayers and resizeEvent keep the glass
 * and the resize edges covering the whole window.
 */
#include "App/DesktopPanel.h"

#include "App/DesktopPanelGeometry.h"
#include "App/ResizeEdgesView.h"
#include "WindowSystem/WindowStates.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWindow>

#include <algorithm>

namespace ruvo {
namespace {

// Far outside any widget: a button let go there does not click.
const QPointF away(-1e6, -1e6);
// The cap on recorded own positions. At 4096, the oldest 2048 are dropped before the next one is
// added, leaving 2049.
constexpr size_t positionsKept = 4096;

} // namespace

DesktopPanel::DesktopPanel(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), drag_(DesktopPanelGeometry::moveThreshold) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    setMinimumSize(int(DesktopPanelGeometry::minimumWidth), int(DesktopPanelGeometry::minimumHeight));
    // Filtering at application level lets the panel see presses on every child before the child
    // handles them; the destructor removes the filter.
    qApp->installEventFilter(this);
}

DesktopPanel::~DesktopPanel() {
    if (qApp) qApp->removeEventFilter(this);
}

void DesktopPanel::updateAcceptsKey() {
    QWindow* window = windowHandle();
    if (!window) {
        // Before the native window exists, the flag is set on the widget itself.
        setWindowFlag(Qt::WindowDoesNotAcceptFocus, !acceptsKey());
        return;
    }
    // On the handle, so that the window is not hidden and shown again; its states (kept below on the desktop) stay.
    WindowStates::setFlag(window, Qt::WindowDoesNotAcceptFocus, !acceptsKey());
}

void DesktopPanel::setLayers(QWidget* glass, QWidget* host, ResizeEdgesView* edges) {
    glass_ = glass;
    host_ = host;
    edges_ = edges;
    // The resize edges are raised above the other layers, so presses near the border reach them
    // first.
    if (edges_) edges_->raise();
    layoutLayers();
}

void DesktopPanel::layoutLayers() {
    const QRect all = rect();
    if (glass_) glass_->setGeometry(all);
    if (edges_) edges_->setGeometry(all);
}

void DesktopPanel::setFrame(const QRectF& frame) {
    frame_ = frame;
    QRect target = DesktopPanelGeometry::applied(frame);
    // The oldest are long reported.
    if (ownPositions_.size() >= positionsKept)
        ownPositions_.erase(ownPositions_.begin(), ownPositions_.begin() + positionsKept / 2);
    // Recorded before setGeometry, so the move event it causes is recognised as the panel's own.
    ownPositions_.push_back(target.topLeft());
    setGeometry(target);
}

void DesktopPanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutLayers();
}

void DesktopPanel::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    // Positions the panel set itself, moves during a drag and moves while hidden are not reported.
    if (!isVisible() || drag_.isDragging() ||
        std::find(ownPositions_.begin(), ownPositions_.end(), pos()) != ownPositions_.end())
        return;
    // Only the position is taken from the window manager; the frame keeps its size.
    frame_.moveTopLeft(pos());
    emit movedByWindowManager();
}

void DesktopPanel::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange) emit activeChanged(isActiveWindow());
}

void DesktopPanel::letGo(QWidget* receiver, QEvent::Type type) {
    if (!receiver) return;
    // The content saw the press: it is told the pointer went far away, so that nothing under it clicks.
    QPointF global = receiver->mapToGlobal(away);
    // The synthetic move carries the left button as held. The synthetic release carries it as the
    // button let go, with none held afterwards.
    QMouseEvent event(type, away, away, global, type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      type == QEvent::MouseMove ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
    // The flag makes the filter ignore the event it is sending.
    synthesizing_ = true;
    QApplication::sendEvent(receiver, &event);
    synthesizing_ = false;
}

bool DesktopPanel::eventFilter(QObject* watched, QEvent* event) {
    const auto type = event->type();
    // A second press soon after the first comes as a double click.
    const bool pressed = type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick;
    if (synthesizing_ || (!pressed && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease)) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    // Events for widgets in other windows pass untouched.
    if (!widget || widget->window() != this) return false;
    auto* mouse = static_cast<QMouseEvent*>(event);

    if (pressed) {
        if (mouse->button() != Qt::LeftButton) return false;
        // The same press, passed on to a parent.
        if (press_ && press_->timestamp == mouse->timestamp() && press_->global == mouse->globalPosition())
            return false;
        // Without a move predicate, moving is always allowed.
        bool allowed = !allowsMove_ || allowsMove_();
        // A press on a resize edge, or while moving is refused, drops any pending press or drag.
        if (qobject_cast<ResizeEdgesView*>(widget) || !allowed) {
            press_.reset();
            drag_.cancel();
            return false;
        }
        // The frame at the press is kept, so every later position is that frame plus the total
        // pointer distance.
        press_ = Press{mouse->globalPosition(), frame_, mouse->timestamp(), widget};
        drag_.press(mouse->globalPosition());
        return false;
    }

    if (type == QEvent::MouseMove) {
        // Once dragging, each move places the panel and is consumed, so the content never sees it.
        if (drag_.isDragging() && move_) {
            setFrame(move_->frame.translated(*drag_.move(mouse->globalPosition())));
            return true;
        }
        if (!press_ || !(mouse->buttons() & Qt::LeftButton)) return false;
        std::optional<QPointF> distance = drag_.move(mouse->globalPosition());
        // The drag helper returns nothing until the pointer has passed the move threshold, so
        // small jitters stay clicks.
        if (!distance) return false;
        move_ = std::exchange(press_, std::nullopt);
        // Own positions from before the drag are forgotten; the drag records fresh ones.
        ownPositions_.clear();
        letGo(move_->receiver, QEvent::MouseMove);
        setFrame(move_->frame.translated(*distance));
        return true;
    }

    // The button went up.
    if (mouse->button() != Qt::LeftButton) return false;
    press_.reset();
    // A release with no drag under way passes through, so the content gets a normal click.
    if (!drag_.release()) return false;
    if (move_) letGo(move_->receiver, QEvent::MouseButtonRelease);
    move_.reset();
    emit moveEnded();
    return true;
}

} // namespace ruvo
