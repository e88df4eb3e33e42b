#pragma once

#include "WindowSystem/KeyGrabber.h"

#include <QKeyCombination>
#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace ruvo {

class ObservedPreferences;

// A declared system-wide shortcut: the name its binding is stored under in the preferences and
// the binding it has until the user records another one or clears it.
struct HotKeyName {
    std::string_view name;
    std::optional<QKeyCombination> defaultBinding;
};

enum class HotKeyStatus {
    registered,  // the action runs when the binding is released
    noBinding,   // the user cleared the binding; nothing to grab
    unavailable, // no X11 (Wayland, offscreen): system-wide keys cannot be had
    failed,      // another program holds the combination, or the key is not on the keyboard
};

// The global hot-key facility: bindings kept in the preferences (the portable text of the
// combination, "Ctrl+Alt+P"; the empty text when cleared; the default when unset or unreadable),
// key-up actions registered per name, and re-registration whenever a stored binding changes.
class GlobalHotKeys : public QObject {
    Q_OBJECT

public:
    // Without a grabber every registration reports `unavailable`. `preferences` outlive the hot keys.
    GlobalHotKeys(ObservedPreferences& preferences, std::unique_ptr<KeyGrabber> grabber, QObject* parent = nullptr);
    ~GlobalHotKeys() override;

    bool isAvailable() const { return grabber_ != nullptr; }

    // The current binding, or absent when there is none.
    std::optional<QKeyCombination> binding(const HotKeyName& name) const;
    // Stores the binding (absent: cleared); registrations follow at once. False when the
    // preferences could not be written.
    bool setBinding(const HotKeyName& name, std::optional<QKeyCombination> binding);

    // Runs `action` on the main thread each time the binding of `name` is released, from any
    // application; replaces an earlier action of the name.
    HotKeyStatus registerKeyUp(const HotKeyName& name, std::function<void()> action);
    // The outcome of the latest registration of `name`; `noBinding` when nothing is registered.
    HotKeyStatus status(std::string_view name) const;

    // The stored form of a binding, and back; absent for text that names no usable combination.
    static std::string storedText(QKeyCombination binding);
    static std::optional<QKeyCombination> fromStoredText(const std::string& text);
    // A key that only modifies others (Shift, Ctrl, the lock keys), or none: never a binding's key.
    static bool isModifierOnly(int key);

signals:
    // The stored binding of `name` changed.
    void bindingChanged(const QString& name);

private:
    struct Registration {
        HotKeyName name;
        std::function<void()> action;
        std::optional<int> grab;
        HotKeyStatus status = HotKeyStatus::noBinding;
    };

    void apply(Registration& registration);
    void preferenceChanged(const std::string& key);
    void released(int grab);

    ObservedPreferences& preferences_;
    std::unique_ptr<KeyGrabber> grabber_;
    std::map<std::string, Registration, std::less<>> registrations_;
};

} // namespace ruvo
