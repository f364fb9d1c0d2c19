/*
 * Holds its own connection to the X server, through which it makes windows and moves or reads the
 * input focus; without a display, each call does nothing or returns 0.
 */
#include "XFocusProbe.h"

#include <X11/Xlib.h>

XFocusProbe::XFocusProbe() : display (XOpenDisplay (nullptr)) {}

XFocusProbe::~XFocusProbe()
{
    if (display == nullptr)
        return;
    if (window != 0)
        XDestroyWindow (static_cast<Display*> (display), window);
    XCloseDisplay (static_cast<Display*> (display));
}

unsigned long XFocusProbe::makeWindow (int x, int y)
{
    auto* d = static_cast<Display*> (display);
    if (d == nullptr)
        return 0;
    // Only the newest window is remembered; closing the connection removes earlier ones.
    window = XCreateSimpleWindow (d, DefaultRootWindow (d), x, y, 100, 100, 0, 0, 0);
    XMapWindow (d, window);
    XSync (d, False);
    return window;
}

void XFocusProbe::focus (unsigned long target)
{
    if (auto* d = static_cast<Display*> (display))
    {
        XSetInputFocus (d, target, RevertToParent, CurrentTime);
        // Waits until the server has handled the request, so other connections then see its
        // effect.
        XSync (d, False);
    }
}

unsigned long XFocusProbe::focused() const
{
    Window focus = 0;
    int revert = 0;
    if (auto* d = static_cast<Display*> (display))
        XGetInputFocus (d, &focus, &revert);
    return focus;
}
