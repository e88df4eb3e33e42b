#pragma once

#include "Platform/Preferences.h"

#include <QObject>

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace ruvo {

// The preference keys the settings form writes and the application shell follows.
namespace AppPreferences {

inline constexpr std::string_view showDockIconKey = "showDockIcon";
inline constexpr std::string_view showDesktopPanelKey = "showDesktopPanel";
inline constexpr std::string_view windowModeKey = "desktopPanelMode";

// The Boolean under "showDockIcon"; false when unset or not a Boolean.
bool showDockIcon(const Preferences& preferences);
// The Boolean under "showDesktopPanel"; false when unset or not a Boolean.
bool showDesktopPanel(const Preferences& preferences);
// The text under "desktopPanelMode"; nothing when unset or not text.
std::optional<std::string> desktopPanelMode(const Preferences& preferences);

} // namespace AppPreferences

// How the desktop panel behaves: as an ordinary window, or kept on the desktop like a widget.
enum class WindowMode { app, desktop };

inline constexpr std::array<WindowMode, 2> allWindowModes{WindowMode::app, WindowMode::desktop};

std::string_view rawValue(WindowMode mode);
std::optional<WindowMode> windowModeFromRaw(std::string_view raw);
// `desktop` exactly when "desktopPanelMode" holds "desktop"; `app` otherwise.
WindowMode currentWindowMode(const Preferences& preferences);

// The one bridge from the preferences to the objects that follow them, owned by the application shell and handed
// to each of them. Every write in this process to a key is told by `changed` on this object's thread, and only while
// it exists (observers may be called on the writer's thread). For the three keys above it is told only when the
// value this object reads changes.
class ObservedPreferences : public QObject {
    Q_OBJECT
public:
    explicit ObservedPreferences(Preferences preferences, QObject* parent = nullptr);
    ~ObservedPreferences() override;

    // The preferences observed, to read and write.
    Preferences& preferences() { return preferences_; }
    const Preferences& preferences() const { return preferences_; }

    // As last told.
    bool showDockIcon() const;
    bool showDesktopPanel() const;
    std::optional<std::string> desktopPanelMode() const;

signals:
    void changed(const std::string& key);

private:
    void keyChanged(const std::string& key);

    Preferences preferences_;
    int observer_;
    bool showDockIcon_;
    bool showDesktopPanel_;
    std::optional<std::string> desktopPanelMode_;
};

} // namespace ruvo
