/*
 * Hosts one content widget in a margin-free layout fixed to its size hint, shown either as a
 * frameless tool window placed through PopoverPlacement or as an ordinary window. present() stores
 * the anchor, emits willShow, settles the layout and places the window before showing it.
 * resizeEvent places a visible popover again when its size changes. didShow comes from an event
 * filter on the window handle, installed at the first show, on the first expose after present();
 * didClose comes from any hide that is not spontaneous.
 */
#include "App/PopoverWindow.h"

#include "App/PopoverPlacement.h"

#include <QGuiApplication>
#include <QHideEvent>
#include <QKeyEvent>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

namespace ruvo {

PopoverWindow::PopoverWindow(Style style, QWidget* parent)
    : QWidget(parent, style == Style::popover ? Qt::Tool | Qt::FramelessWindowHint : Qt::Window), style_(style),
      layout_(new QVBoxLayout(this)) {
    setObjectName(QStringLiteral("popover"));
    setWindowTitle(QStringLiteral("Ruvo"));
    layout_->setContentsMargins(0, 0, 0, 0);
    // The window takes the content's size hint, so placement works with the final size.
    layout_->setSizeConstraint(QLayout::SetFixedSize);
}

void PopoverWindow::setContent(std::unique_ptr<QWidget> content) {
    releaseContent();
    // addWidget reparents the content, so Qt's parent chain owns it from here on. A null content
    // leaves the window empty.
    content_ = content.release();
    if (!content_) return;
    layout_->addWidget(content_);
    layout_->activate();
}

void PopoverWindow::releaseContent() {
    if (!content_) return;
    layout_->removeWidget(content_);
    delete std::exchange(content_, nullptr);
}

void PopoverWindow::present(std::optional<QRectF> anchor) {
    anchor_ = anchor;
    emit willShow();
    // Activating before place() makes size() already reflect the current content when the frame is
    // computed.
    layout_->activate();
    if (style_ == Style::popover) place();
    // Set before show(), so the expose caused by this show is the one that emits didShow.
    awaitingExposure_ = true;
    show();
    raise();
    activateWindow();
}

void PopoverWindow::dismiss() {
    if (isVisible()) close();
}

QRectF PopoverWindow::placement(const QRectF& anchor) const {
    QScreen* screen = QGuiApplication::screenAt(anchor.center().toPoint());
    if (!screen) screen = QGuiApplication::primaryScreen();
    // Without any screen, the area is a zero-size point at the anchor's centre, which clamps the
    // frame's top left corner onto that point.
    QRectF available = screen ? QRectF(screen->availableGeometry()) : QRectF(anchor.center(), QSizeF(0, 0));
    return PopoverPlacement::frame(anchor, QSizeF(size()), available);
}

void PopoverWindow::place() {
    if (!anchor_) return;
    QRect frame = PopoverPlacement::applied(placement(*anchor_));
    if (frame.topLeft() != pos()) move(frame.topLeft());
}

void PopoverWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The window handle may not exist before the first show, and the filter is installed only
    // once.
    if (!watchingWindow_ && windowHandle()) {
        windowHandle()->installEventFilter(this);
        watchingWindow_ = true;
    }
}

void PopoverWindow::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    awaitingExposure_ = false;
    // A hide the window system caused (minimising) is not a close.
    if (!event->spontaneous()) emit didClose();
}

void PopoverWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (style_ == Style::popover && isVisible()) place();
}

void PopoverWindow::keyPressEvent(QKeyEvent* event) {
    if (style_ == Style::popover && event->key() == Qt::Key_Escape) {
        dismiss();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool PopoverWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Expose && awaitingExposure_ && watched == windowHandle() &&
        windowHandle()->isExposed()) {
        awaitingExposure_ = false;
        emit didShow();
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace ruvo
