#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QTimer>
#include <QWindow>

#include <chrono>
#include <functional>
#include <optional>

class QSystemTrayIcon;

namespace ruvo {

// Where the status item's icon is on screen. An icon the system tray embeds (XEmbed) has a window
// of its own that Qt shows only once the tray has taken it; until then Qt reports the window's
// first place, the screen's top left corner. So the place is known while that window is shown,
// or at once when the icon has no such window (a tray that tells nothing of its icons). Main thread.
class StatusItemGeometry : public QObject {
    Q_OBJECT

public:
    // How long the tray may take to show the icon before it is no longer waited for.
    static constexpr std::chrono::milliseconds waitLimit{3000};

    // Made right after the icon was shown, so that its window exists.
    explicit StatusItemGeometry(QSystemTrayIcon& icon, std::chrono::milliseconds limit = waitLimit,
                                QObject* parent = nullptr);

    // The icon's rectangle on screen; absent while the tray does not show it, and when the tray tells
    // nothing of it.
    std::optional<QRect> geometry() const;
    // Whether the icon's window waits for the tray and the wait limit has not passed.
    bool isPending() const;
    // Calls `then` once the tray has shown the icon or the limit has passed; at once when nothing is
    // pending. A pending call is replaced by a later one.
    void whenSettled(std::function<void()> then);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void settle();

    QPointer<QSystemTrayIcon> icon_;
    QPointer<QWindow> window_; // the icon's embedded window; null when it has none
    bool shown_ = false;       // the tray has shown the icon once
    bool limitPassed_ = false;
    QTimer limit_;
    std::function<void()> then_;
};

} // namespace ruvo
