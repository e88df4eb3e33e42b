#pragma once

#include "Platform/Preferences.h"

#include <QObject>

#include <array>
#include <functional>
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

// Observes `preferences` for `receiver`: each change calls `changed` with its key on the receiver's thread, and only
// while the receiver exists (observers may be called on the writer's thread, or by a notification that began before
// the receiver went). The token is for Preferences::removeObserver.
int observePreferences(Preferences& preferences, QObject* receiver, std::function<void(const std::string&)> changed,
                       Qt::ConnectionType connection = Qt::AutoConnection);

// The three preferences as observable properties, so the application shell can follow them; each
// signal fires when a write in this process changes the value it reads.
class ObservedPreferences : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool showDockIcon READ showDockIcon NOTIFY showDockIconChanged)
    Q_PROPERTY(bool showDesktopPanel READ showDesktopPanel NOTIFY showDesktopPanelChanged)
public:
    explicit ObservedPreferences(Preferences preferences, QObject* parent = nullptr);
    ~ObservedPreferences() override;

    bool showDockIcon() const;
    bool showDesktopPanel() const;
    std::optional<std::string> desktopPanelMode() const;

signals:
    void showDockIconChanged(bool showDockIcon);
    void showDesktopPanelChanged(bool showDesktopPanel);
    void desktopPanelModeChanged();

private:
    void keyChanged(const std::string& key);

    Preferences preferences_;
    int observer_;
    bool showDockIcon_;
    bool showDesktopPanel_;
    std::optional<std::string> desktopPanelMode_;
};

} // namespace ruvo
