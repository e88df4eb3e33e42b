#pragma once

#include <QAbstractNativeEventFilter>

#include <cstdint>
#include <functional>
#include <memory>
#include <set>

struct xcb_connection_t;
struct _XCBKeySymbols;

namespace ruvo {

// Hears Alt pressed and released anywhere on an X11 display, whichever application has the focus:
// XInput2 raw key events selected on the root window through the xcb connection that Qt uses,
// read as they pass Qt's native event filter. Exists only on X11 with XInput2.
class XInputKeyWatch : public QAbstractNativeEventFilter {
public:
    using Handler = std::function<void(bool altDown)>;

    // Nothing when the application does not run on X11 or the server lacks XInput2.
    static std::unique_ptr<XInputKeyWatch> create(Handler handler);
    ~XInputKeyWatch() override;

    XInputKeyWatch(const XInputKeyWatch&) = delete;
    XInputKeyWatch& operator=(const XInputKeyWatch&) = delete;

    // Whether an Alt key was held at the start or has been pressed and not released since.
    bool isAltDown() const { return !heldAltKeys_.empty(); }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    XInputKeyWatch(xcb_connection_t* connection, uint32_t root, uint8_t opcode, Handler handler);
    bool isAltKey(uint32_t keycode) const;
    void select(bool on);
    void seedFromKeyboard();

    xcb_connection_t* connection_;
    uint32_t root_;
    uint8_t opcode_;
    Handler handler_;
    _XCBKeySymbols* symbols_ = nullptr;
    std::set<uint32_t> heldAltKeys_;
};

} // namespace ruvo
