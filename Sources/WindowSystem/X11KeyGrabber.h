#pragma once

#include "WindowSystem/KeyGrabber.h"

#include <QAbstractNativeEventFilter>

#include <cstdint>
#include <vector>

struct xcb_connection_t;

namespace ruvo {

// System-wide key combinations through X11 passive key grabs on the root windows of the xcb
// connection that Qt reads, with the variants for Caps Lock and Num Lock. A grabbed combination
// reports its release once per press, however long auto-repeat runs, on the main thread.
class X11KeyGrabber : public KeyGrabber, public QAbstractNativeEventFilter {
public:
    // `connection` must be the one whose events reach this application's native event filters.
    explicit X11KeyGrabber(xcb_connection_t* connection);
    ~X11KeyGrabber() override;

    // Grabs every key code of the combination's key on every screen; all or nothing.
    std::expected<int, GrabError> grab(QKeyCombination combination) override;
    void ungrab(int id) override;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    struct Grab {
        int id = 0;
        std::uint16_t modifiers = 0;
        std::vector<std::uint8_t> keyCodes;
        bool pressed = false;
    };
    struct Masks {
        std::uint16_t alt = 0;
        std::uint16_t super = 0;
        std::uint16_t numLock = 0;
    };

    Masks readMasks() const;
    std::vector<std::uint16_t> lockVariants(std::uint16_t modifiers) const;
    void release(const Grab& grab);
    bool isRoot(std::uint32_t window) const;
    bool isKeyDown(std::uint8_t code) const;

    xcb_connection_t* connection_;
    std::vector<std::uint32_t> roots_;
    Masks masks_;
    std::vector<Grab> grabs_;
    int nextID_ = 1;
};

} // namespace ruvo
