/*
 * Gives a grabber on Qt's own xcb connection, or none when Qt has no such connection.
 */
#include "WindowSystem/KeyGrabber.h"

#include "WindowSystem/X11KeyGrabber.h"
#include "WindowSystem/XConnection.h"

namespace ruvo {

std::unique_ptr<KeyGrabber> KeyGrabber::forApplication() {
    xcb_connection_t* connection = XConnection::ofQt();
    if (!connection) return nullptr;
    return std::make_unique<X11KeyGrabber>(connection);
}

} // namespace ruvo
