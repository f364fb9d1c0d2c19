#pragma once

// The framework's X11 windows set properties whose atoms it looks up only if
// they exist (_NET_WM_WINDOW_TYPE, _NET_WM_STATE, WM_PROTOCOLS, ...). On an
// X server without a window manager nobody has created them, the lookup
// gives atom 0, and setting a property with atom 0 is a BadAtom error: a
// host that leaves Xlib's default error handler in place (plug-ins must not
// replace it) exits there. Creating the atoms first, on a connection of our
// own, makes every lookup succeed; atoms live as long as the server does.

namespace janglebolt::lv2
{

/** Makes sure the atoms exist on the display named by $DISPLAY. False when
    no X display can be opened (then no editor can be shown either). */
bool ensureWindowManagerAtomsExist();

} // namespace janglebolt::lv2
