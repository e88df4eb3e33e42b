#include "App/SettingsWindowController.h"

#include "DesktopKit/UiText.h"
#include "WindowSystem/WindowStates.h"

#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>

namespace ruvo {

SettingsWindowController::SettingsWindowController(MakeView makeView, Language language, QObject* parent)
    : QObject(parent), makeView_(std::move(makeView)), language_(language) {}

SettingsWindowController::~SettingsWindowController() {
    if (view_) view_->removeEventFilter(this);
    if (window_ && window_->windowHandle()) window_->windowHandle()->removeEventFilter(this);
}

void SettingsWindowController::show() {
    if (!window_) {
        window_ = std::make_unique<QWidget>(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                                         Qt::WindowCloseButtonHint);
        window_->setObjectName("settingsWindow");
        window_->setWindowTitle(uiText("Ajustes do Ruvo", language_));
        auto* layout = new QVBoxLayout(window_.get());
        layout->setContentsMargins(0, 0, 0, 0);
        std::unique_ptr<QWidget> view = makeView_();
        view_ = view.release();
        layout->addWidget(view_);
        window_->setFixedSize(contentSize());
        // The form grows when a line appears in it (a choice not stored) and shrinks when it goes: the window
        // follows, never cutting it nor leaving gaps between its sections.
        view_->installEventFilter(this);
        window_->winId();
        window_->windowHandle()->installEventFilter(this);
        applyTaskbarState();
    }
    if (!window_->isVisible()) {
        QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
        if (!screen) screen = QGuiApplication::primaryScreen();
        if (screen) {
            QRect area = screen->availableGeometry();
            window_->move(area.center() - QPoint(window_->width() / 2, window_->height() / 2));
        }
    }
    // Minimised (the window manager may offer it although the window asks for no such control): shown
    // again where it was.
    if (window_->isMinimized()) window_->setWindowState(window_->windowState() & ~Qt::WindowMinimized);
    window_->show();
    window_->raise();
    window_->activateWindow();
    // Qt asks as the application, which the window manager may refuse; asked as a pager would, it also
    // raises the window and restores one it hid. A window not mapped yet is asked for once it is.
    if (window_->windowHandle()->isExposed())
        WindowStates::activate(window_->windowHandle(), 0);
    else
        activateWhenExposed_ = true;
}

QSize SettingsWindowController::contentSize() const {
    // Wrapped texts are as tall as the width they get, which the plain size hint does not ask; and
    // only once the style has given them their fonts.
    window_->ensurePolished();
    QSize size = window_->sizeHint();
    QLayout* layout = window_->layout();
    if (layout && layout->hasHeightForWidth()) size.setHeight(layout->totalHeightForWidth(size.width()));
    return size;
}

void SettingsWindowController::setShowsInTaskbar(bool shows) {
    showsInTaskbar_ = shows;
    applyTaskbarState();
}

void SettingsWindowController::applyTaskbarState() {
    if (!window_ || !window_->windowHandle()) return;
    WindowStates::set(window_->windowHandle(), {WindowStates::State::skipTaskbar, WindowStates::State::skipPager},
                      !showsInTaskbar_);
}

bool SettingsWindowController::eventFilter(QObject* watched, QEvent* event) {
    if (window_ && watched == window_->windowHandle() && event->type() == QEvent::Expose && activateWhenExposed_ &&
        window_->windowHandle()->isExposed()) {
        activateWhenExposed_ = false;
        WindowStates::activate(window_->windowHandle(), 0);
    }
    if (watched == view_ && event->type() == QEvent::LayoutRequest && window_) {
        QSize wanted = contentSize();
        if (wanted.height() != window_->height()) window_->setFixedSize(window_->width(), wanted.height());
    }
    return QObject::eventFilter(watched, event);
}

} // namespace ruvo
