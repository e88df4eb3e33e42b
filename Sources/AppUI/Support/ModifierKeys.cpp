/*
 * Tracks whether Alt is held and emits a signal only when that changes, through setOptionDown.
 * start reads the current modifier state, installs an application-wide event filter and creates an
 * XInputKeyWatch whose callback sets the flag. stop removes both and clears the flag. While a
 * watch exists, the filter ignores key events and only re-reads the state on activation.
 */
#include "AppUI/Support/ModifierKeys.h"

#include "WindowSystem/XInputKeyWatch.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>

namespace ruvo {

ModifierKeys::ModifierKeys(QObject* parent) : QObject(parent) {}

ModifierKeys::~ModifierKeys() {
    // The filter is removed only if start installed it.
    if (watching_) {
        if (auto* application = QCoreApplication::instance()) application->removeEventFilter(this);
    }
}

void ModifierKeys::start() {
    if (watching_) return;
    watching_ = true;
    // Read first, so an Alt already held at start is reflected.
    readKeyboardState();
    if (auto* application = QCoreApplication::instance()) application->installEventFilter(this);
    // When no watch is created, the key events in eventFilter keep the flag instead.
    xinput_ = XInputKeyWatch::create([this](bool altDown) { setOptionDown(altDown); });
}

void ModifierKeys::stop() {
    if (watching_) {
        if (auto* application = QCoreApplication::instance()) application->removeEventFilter(this);
        xinput_.reset();
        watching_ = false;
    }
    // The flag is cleared even when watching never began.
    setOptionDown(false);
}

void ModifierKeys::readKeyboardState() {
    // queryKeyboardModifiers needs a QGuiApplication; under a plain core application the state is
    // left as it is.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        setOptionDown(QGuiApplication::queryKeyboardModifiers().testFlag(Qt::AltModifier));
}

bool ModifierKeys::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        // With XInput2 every key already reaches us as a raw event, wherever the focus is.
        if (xinput_) break;
        auto* key = static_cast<QKeyEvent*>(event);
        // The Alt key itself decides by press or release. Any other key reads Alt from its
        // modifiers, so K pressed with Alt held gives true.
        if (key->key() == Qt::Key_Alt)
            setOptionDown(event->type() == QEvent::KeyPress);
        else
            setOptionDown(key->modifiers().testFlag(Qt::AltModifier));
        break;
    }
    case QEvent::ApplicationStateChange:
        if (watched == QCoreApplication::instance() &&
            static_cast<QApplicationStateChangeEvent*>(event)->applicationState() == Qt::ApplicationActive)
            readKeyboardState();
        break;
    default: break;
    }
    // Never consumes an event, so every event still reaches its target.
    return false;
}

void ModifierKeys::setOptionDown(bool down) {
    if (isOptionDown_ == down) return;
    isOptionDown_ = down;
    emit isOptionDownChanged(down);
}

} // namespace ruvo
