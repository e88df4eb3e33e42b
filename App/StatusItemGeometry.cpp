#include "App/StatusItemGeometry.h"

#include <QApplication>
#include <QEvent>
#include <QSystemTrayIcon>
#include <QWidget>

namespace ruvo {
namespace {

// The window Qt's XEmbed tray icon lives in (the process has one tray icon); null with another kind
// of tray.
QWindow* embeddedIconWindow() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->objectName() == QLatin1String("QSystemTrayIconSys")) return widget->windowHandle();
    return nullptr;
}

} // namespace

StatusItemGeometry::StatusItemGeometry(QSystemTrayIcon& icon, std::chrono::milliseconds limit, QObject* parent)
    : QObject(parent), icon_(&icon), window_(embeddedIconWindow()) {
    if (window_) {
        shown_ = window_->isExposed();
        window_->installEventFilter(this);
    }
    limit_.setSingleShot(true);
    connect(&limit_, &QTimer::timeout, this, [this] {
        limitPassed_ = true;
        settle();
    });
    if (isPending()) limit_.start(limit);
}

std::optional<QRect> StatusItemGeometry::geometry() const {
    // An icon the tray does not show now (not yet, or its tray went away) is nowhere.
    if (!icon_ || (window_ && !window_->isExposed())) return std::nullopt;
    QRect rect = icon_->geometry();
    if (rect.isEmpty()) return std::nullopt;
    return rect;
}

bool StatusItemGeometry::isPending() const { return window_ && !shown_ && !limitPassed_; }

void StatusItemGeometry::whenSettled(std::function<void()> then) {
    if (!isPending()) {
        then_ = nullptr;
        if (then) then();
        return;
    }
    then_ = std::move(then);
}

bool StatusItemGeometry::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_ && event->type() == QEvent::Expose && window_->isExposed() && !shown_) {
        shown_ = true;
        limit_.stop();
        // After the window has handled its exposure, so that its place is current.
        QMetaObject::invokeMethod(this, &StatusItemGeometry::settle, Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
}

void StatusItemGeometry::settle() {
    if (isPending()) return;
    if (auto then = std::exchange(then_, nullptr)) then();
}

} // namespace ruvo
