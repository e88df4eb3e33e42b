#pragma once

namespace ruvo {

// Whether there is an X11 display to speak to, asked in one place: every part of the window system
// does nothing, or is not made, where Qt runs on another platform (offscreen, Wayland).
namespace X11Display {

// Whether the application shows on an X11 display through Qt's xcb platform; false before the
// application exists.
bool isAvailable();

// Whether Qt, once started, is to run on X11: no other platform asked for in QT_QPA_PLATFORM. Usable
// before the application exists.
bool isRequested();

// Whether the X11 display of that name answers now; usable before the application exists.
bool canOpen(const char* display);

// Asks Qt, before the application exists, to send window pixels over the connection rather than
// through shared memory, unless QT_XCB_NO_MITSHM says otherwise. The paints of a window with small
// animations are a few small rectangles, many times a second; through shared memory each one waits
// for the server to take its segment, which costs more than sending the pixels. True when it set the
// variable, which is then this program's own: `withdrawImagesPreference` takes it out again once Qt has
// connected (Qt reads it only then), so that the programs this one starts never inherit it.
bool preferImagesOverTheConnection();
void withdrawImagesPreference();

// Whether a compositing manager owns the screen's _NET_WM_CM_S<n> selection, and so gives windows
// translucency; false without X11.
bool hasCompositor();

} // namespace X11Display

} // namespace ruvo
