#include <X11/Xlib.h>

#include <initializer_list>

/** A fresh virtual display has no window manager, which is what normally
    makes the window-manager atoms; the framework only looks them up and would
    send the server an empty atom for a new window. Make them once, as a
    window manager would. */
void makeWindowManagerAtoms()
{
    static const bool made = [] {
        if (auto* display = XOpenDisplay (nullptr))
        {
            for (const auto* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE",
                                      "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN" })
                XInternAtom (display, name, False);
            // Kept open: a virtual display with no client left resets itself,
            // and its atoms with it.
        }
        return true;
    }();
    (void) made;
}

// Before main: the framework reads the atoms once, when it opens the display.
static const bool atomsMadeBeforeTheFramework = (makeWindowManagerAtoms(), true);
