#pragma once

#include <QKeyCombination>
#include <QObject>

#include <expected>
#include <memory>

namespace ruvo {

// System-wide key combinations: a grabbed combination reports its release once per press, however
// long auto-repeat runs, on the main thread.
class KeyGrabber : public QObject {
    Q_OBJECT

public:
    enum class GrabError {
        noKey, // the key has no key code in the current keyboard map
        taken, // another program holds one of the grabs
    };

    // The grabber of the running application; absent when Qt does not run on X11 (Wayland,
    // offscreen) or there is no application.
    static std::unique_ptr<KeyGrabber> forApplication();

    // All or nothing.
    virtual std::expected<int, GrabError> grab(QKeyCombination combination) = 0;
    virtual void ungrab(int id) = 0;

signals:
    void released(int id);
};

} // namespace ruvo
