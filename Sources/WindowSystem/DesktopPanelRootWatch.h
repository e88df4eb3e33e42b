#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>

#include <cstdint>
#include <memory>

struct xcb_connection_t;

namespace ruvo {

// Follows the root window's active window, its showing-the-desktop state and its stacking list through the xcb
// connection Qt uses, as their changes pass Qt's native event filter; no polling. Exists only on X11. Main thread
// only.
class DesktopPanelRootWatch : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    // Nothing when the application does not run on X11.
    static std::unique_ptr<DesktopPanelRootWatch> create(QObject* parent = nullptr);
    ~DesktopPanelRootWatch() override;

    DesktopPanelRootWatch(const DesktopPanelRootWatch&) = delete;
    DesktopPanelRootWatch& operator=(const DesktopPanelRootWatch&) = delete;

    // The window the window manager names active; 0 for none.
    std::uint32_t activeWindow() const;
    bool isShowingDesktop() const;
    bool isDesktopWindow(std::uint32_t window) const;
    // Whether the user looks at the bare desktop: no active window, a desktop window or `own` active (a panel on the
    // desktop is part of it), or the desktop shown.
    bool isBareDesktop(std::uint32_t own = 0) const;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

signals:
    void activeWindowChanged();
    // The active window, the showing-the-desktop state or the stacking changed.
    void desktopChanged();

private:
    DesktopPanelRootWatch(xcb_connection_t* connection, std::uint32_t root, QObject* parent);

    xcb_connection_t* connection_;
    std::uint32_t root_;
    std::uint32_t activeAtom_ = 0;
    std::uint32_t showingAtom_ = 0;
    std::uint32_t stackingAtom_ = 0;
    std::uint32_t typeAtom_ = 0;
    std::uint32_t desktopTypeAtom_ = 0;
};

} // namespace ruvo
