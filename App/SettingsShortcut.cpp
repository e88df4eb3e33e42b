/*
 * Installs itself as an application-wide event filter at construction and removes it at
 * destruction if the application still exists. A non-repeating Ctrl+, press delivered to a widget
 * is consumed and the action is queued, unless a recording hot key recorder contains that widget.
 */
#include "App/SettingsShortcut.h"

#include "AppUI/Support/HotKeyRecorder.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>

namespace ruvo {

SettingsShortcut::SettingsShortcut(std::function<void()> action, QObject* parent)
    : QObject(parent), action_(std::move(action)) {
    QCoreApplication::instance()->installEventFilter(this);
}

SettingsShortcut::~SettingsShortcut() {
    if (auto* application = QCoreApplication::instance()) application->removeEventFilter(this);
}

bool SettingsShortcut::matches(int key, Qt::KeyboardModifiers modifiers) {
    // The keypad modifier is ignored, so Ctrl+, from the keypad matches while Ctrl+Shift+, does
    // not.
    return key == Qt::Key_Comma && (modifiers & ~Qt::KeypadModifier) == Qt::ControlModifier;
}

bool SettingsShortcut::eventFilter(QObject* watched, QEvent* event) {
    // Taken at its first delivery, so it acts once.
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType()) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (!matches(key->key(), key->modifiers()) || key->isAutoRepeat()) return false;
    // A hot key recorder that is recording takes every combination, this one too.
    for (auto* widget = static_cast<QWidget*>(watched); widget; widget = widget->parentWidget())
        if (auto* recorder = qobject_cast<HotKeyRecorder*>(widget); recorder && recorder->isRecording()) return false;
    // Queued, so the action runs after this key event has finished its delivery; returning true
    // stops it from reaching the widget.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (action_) action_();
        },
        Qt::QueuedConnection);
    return true;
}

} // namespace ruvo
