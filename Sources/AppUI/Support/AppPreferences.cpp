/*
 * Reads the dock icon, desktop panel and window mode preferences, with defaults when they are
 * absent, and maps window modes to raw strings. ObservedPreferences keeps a copy of the three
 * values and registers a preferences observer. On each notification it rereads the changed key on
 * its own thread and emits changed only when the value differs, or for any other key. The observer
 * is removed in the destructor, and QPointer checks drop notifications that come later.
 */
#include "AppUI/Support/AppPreferences.h"

#include <QMetaObject>
#include <QPointer>

namespace ruvo {

namespace AppPreferences {

bool showDockIcon(const Preferences& preferences) {
    // A missing value reads as false, so the dock icon is hidden by default.
    return preferences.boolean(std::string(showDockIconKey)).value_or(false);
}

bool showDesktopPanel(const Preferences& preferences) {
    return preferences.boolean(std::string(showDesktopPanelKey)).value_or(false);
}

std::optional<std::string> desktopPanelMode(const Preferences& preferences) {
    auto text = preferences.string(std::string(windowModeKey));
    return text ? std::optional<std::string>(*text) : std::nullopt;
}

} // namespace AppPreferences

// Any mode other than desktop gives "app".
std::string_view rawValue(WindowMode mode) { return mode == WindowMode::desktop ? "desktop" : "app"; }

std::optional<WindowMode> windowModeFromRaw(std::string_view raw) {
    for (auto mode : allWindowModes)
        if (rawValue(mode) == raw) return mode;
    return std::nullopt;
}

WindowMode currentWindowMode(const Preferences& preferences) {
    // Compares the optional with a string, so a missing mode, or any text other than "desktop",
    // means app.
    return AppPreferences::desktopPanelMode(preferences) == "desktop" ? WindowMode::desktop : WindowMode::app;
}

ObservedPreferences::ObservedPreferences(Preferences preferences, QObject* parent)
    : QObject(parent), preferences_(std::move(preferences)), showDockIcon_(AppPreferences::showDockIcon(preferences_)),
      showDesktopPanel_(AppPreferences::showDesktopPanel(preferences_)),
      desktopPanelMode_(AppPreferences::desktopPanelMode(preferences_)) {
    // Observers may be called on the writer's thread, or by a notification that began before this object went; the
    // values are read again on this object's thread, while it exists.
    QPointer<ObservedPreferences> self(this);
    // The callback captures only a QPointer, so a call after destruction does nothing.
    observer_ = preferences_.addObserver([self](const std::string& key) {
        if (!self) return;
        // invokeMethod with its default connection runs the functor directly on the object's
        // thread and queues it from another thread; self is checked again when it runs.
        QMetaObject::invokeMethod(self.data(), [self, key] {
            if (self) self->keyChanged(key);
        });
    });
}

// Notifications already in flight are caught by the QPointer checks after this.
ObservedPreferences::~ObservedPreferences() { preferences_.removeObserver(observer_); }

bool ObservedPreferences::showDockIcon() const { return showDockIcon_; }
bool ObservedPreferences::showDesktopPanel() const { return showDesktopPanel_; }
std::optional<std::string> ObservedPreferences::desktopPanelMode() const { return desktopPanelMode_; }

void ObservedPreferences::keyChanged(const std::string& key) {
    if (key == AppPreferences::showDockIconKey) {
        bool value = AppPreferences::showDockIcon(preferences_);
        // An unchanged value returns without emitting, so rewriting the same value is silent.
        if (value == showDockIcon_) return;
        showDockIcon_ = value;
    } else if (key == AppPreferences::showDesktopPanelKey) {
        bool value = AppPreferences::showDesktopPanel(preferences_);
        if (value == showDesktopPanel_) return;
        showDesktopPanel_ = value;
    } else if (key == AppPreferences::windowModeKey) {
        auto value = AppPreferences::desktopPanelMode(preferences_);
        if (value == desktopPanelMode_) return;
        desktopPanelMode_ = std::move(value);
    }
    // Keys other than the three skip every branch and still emit changed, with no cached value
    // touched.
    emit changed(key);
}

} // namespace ruvo
