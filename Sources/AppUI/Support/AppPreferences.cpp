#include "AppUI/Support/AppPreferences.h"

#include <QMetaObject>
#include <QPointer>

namespace ruvo {

namespace AppPreferences {

bool showDockIcon(const Preferences& preferences) {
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

std::string_view rawValue(WindowMode mode) { return mode == WindowMode::desktop ? "desktop" : "app"; }

std::optional<WindowMode> windowModeFromRaw(std::string_view raw) {
    for (auto mode : allWindowModes)
        if (rawValue(mode) == raw) return mode;
    return std::nullopt;
}

WindowMode currentWindowMode(const Preferences& preferences) {
    return AppPreferences::desktopPanelMode(preferences) == "desktop" ? WindowMode::desktop : WindowMode::app;
}

int observePreferences(Preferences& preferences, QObject* receiver, std::function<void(const std::string&)> changed,
                       Qt::ConnectionType connection) {
    QPointer<QObject> self(receiver);
    return preferences.addObserver([self, changed = std::move(changed), connection](const std::string& key) {
        if (!self) return;
        QMetaObject::invokeMethod(
            self.data(),
            [self, changed, key] {
                if (self) changed(key);
            },
            connection);
    });
}

ObservedPreferences::ObservedPreferences(Preferences preferences, QObject* parent)
    : QObject(parent), preferences_(std::move(preferences)), showDockIcon_(AppPreferences::showDockIcon(preferences_)),
      showDesktopPanel_(AppPreferences::showDesktopPanel(preferences_)),
      desktopPanelMode_(AppPreferences::desktopPanelMode(preferences_)) {
    // Observers may be called on the writer's thread; the values are read again on this object's.
    observer_ = observePreferences(preferences_, this, [this](const std::string& key) { keyChanged(key); });
}

ObservedPreferences::~ObservedPreferences() { preferences_.removeObserver(observer_); }

bool ObservedPreferences::showDockIcon() const { return showDockIcon_; }
bool ObservedPreferences::showDesktopPanel() const { return showDesktopPanel_; }
std::optional<std::string> ObservedPreferences::desktopPanelMode() const { return desktopPanelMode_; }

void ObservedPreferences::keyChanged(const std::string& key) {
    if (key == AppPreferences::showDockIconKey) {
        bool value = AppPreferences::showDockIcon(preferences_);
        if (value != showDockIcon_) {
            showDockIcon_ = value;
            emit showDockIconChanged(value);
        }
    } else if (key == AppPreferences::showDesktopPanelKey) {
        bool value = AppPreferences::showDesktopPanel(preferences_);
        if (value != showDesktopPanel_) {
            showDesktopPanel_ = value;
            emit showDesktopPanelChanged(value);
        }
    } else if (key == AppPreferences::windowModeKey) {
        auto value = AppPreferences::desktopPanelMode(preferences_);
        if (value != desktopPanelMode_) {
            desktopPanelMode_ = value;
            emit desktopPanelModeChanged();
        }
    }
}

} // namespace ruvo
