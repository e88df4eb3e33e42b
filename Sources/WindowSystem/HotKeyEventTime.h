#pragma once

#include <QAbstractNativeEventFilter>

#include <cstdint>

namespace ruvo {

// The X server time of the latest key event the application received, grabbed keys included, so
// that a window opened by a system-wide hot key can ask for the focus with the time of that key.
// Made after the hot keys' grabber: the filter installed last sees each event first. 0 without X11.
class HotKeyEventTime : public QAbstractNativeEventFilter {
public:
    HotKeyEventTime();
    ~HotKeyEventTime() override;
    HotKeyEventTime(const HotKeyEventTime&) = delete;
    HotKeyEventTime& operator=(const HotKeyEventTime&) = delete;

    uint32_t latest() const { return latest_; }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    uint32_t latest_ = 0;
};

} // namespace ruvo
