#pragma once

#include "WindowSystem/XSettings.h"

#include <QAbstractNativeEventFilter>
#include <QObject>

#include <cstdint>
#include <memory>

struct xcb_connection_t;

namespace ruvo {

// Follows the settings the desktop's XSETTINGS manager publishes for the application's screen, through the xcb
// connection Qt uses: the manager owns the selection _XSETTINGS_S<screen> and publishes its settings in the property
// _XSETTINGS_SETTINGS of the owning window. A manager that starts announces itself with a MANAGER message to the root
// window; a change of the property and the end of the manager's window are heard as their events pass Qt's native
// event filter. Exists only on X11. Main thread only.
class XSettingsWatch : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    // The largest property read; a larger one counts as none.
    static constexpr std::uint32_t maximumBytes = 1 << 20;

    // Nothing when the application does not run on X11.
    static std::unique_ptr<XSettingsWatch> create(QObject* parent = nullptr);
    ~XSettingsWatch() override;

    XSettingsWatch(const XSettingsWatch&) = delete;
    XSettingsWatch& operator=(const XSettingsWatch&) = delete;

    // What the manager publishes now; empty while there is none or its settings cannot be read.
    const XSettings& settings() const { return settings_; }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

signals:
    void changed();

private:
    XSettingsWatch(xcb_connection_t* connection, std::uint32_t root, QObject* parent);
    void findManager();
    void readSettings();
    void replace(XSettings settings);

    xcb_connection_t* connection_;
    std::uint32_t root_;
    std::uint32_t selection_ = 0;
    std::uint32_t settingsAtom_ = 0;
    std::uint32_t managerAtom_ = 0;
    // The manager's window; 0 while there is none.
    std::uint32_t manager_ = 0;
    XSettings settings_;
};

} // namespace ruvo
