/*
 * Interns a fixed list of window-manager atom names over a short-lived X connection, so that later
 * lookups which do not create atoms find them. Xlib's functions are resolved at run time through
 * hand-declared pointer types, which must match Xlib's C signatures. The LV2 UI's instantiate
 * calls this before constructing an editor and returns a null handle on false.
 */
#include "shells/Lv2WindowManagerAtoms.h"

#include <dlfcn.h>

namespace janglebolt::lv2
{
namespace
{
    // The names the framework's window code (7.0.5) looks up without creating.
    constexpr const char* atomNames[] = {
        "WM_PROTOCOLS",
        "WM_TAKE_FOCUS",
        "WM_DELETE_WINDOW",
        "_NET_WM_PING",
        "WM_CHANGE_STATE",
        "WM_STATE",
        "_NET_WM_WINDOW_TYPE",
        "_NET_WM_STATE",
        "_NET_WM_STATE_HIDDEN",
        "_NET_WM_STATE_FULLSCREEN",
        "_NET_FRAME_EXTENTS",
        "_NET_WORKAREA",
        "_MOTIF_WM_HINTS",
        "_WIN_HINTS",
        "KWM_WIN_DECORATION",
        "_KDE_NET_WM_WINDOW_TYPE_OVERRIDE",
        "_NET_WM_ALLOWED_ACTIONS",
        "_NET_WM_ACTION_MOVE",
        "_NET_WM_ACTION_RESIZE",
        "_NET_WM_ACTION_FULLSCREEN",
        "_NET_WM_ACTION_MINIMIZE",
        "_NET_WM_ACTION_CLOSE",
        "_NET_WM_WINDOW_TYPE_COMBO",
        "_NET_WM_WINDOW_TYPE_NORMAL",
        "_NET_WM_WINDOW_TYPE_DIALOG",
        "_NET_WM_WINDOW_TYPE_UTILITY",
        "_NET_WM_STATE_SKIP_TASKBAR",
        "_NET_WM_STATE_ABOVE",
    };

    // Xlib is loaded the way the framework loads it, so the plug-in keeps no
    // link-time dependency on it for hosts without a display.
    using OpenDisplay = void* (*)(const char*);
    using InternAtom = unsigned long (*) (void*, const char*, int);
    using Sync = int (*) (void*, int);
    using CloseDisplay = int (*) (void*);
} // namespace

bool ensureWindowManagerAtomsExist()
{
    void* xlib = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
    if (xlib == nullptr)
        return false;

    const auto openDisplay = reinterpret_cast<OpenDisplay> (dlsym (xlib, "XOpenDisplay"));
    const auto internAtom = reinterpret_cast<InternAtom> (dlsym (xlib, "XInternAtom"));
    const auto sync = reinterpret_cast<Sync> (dlsym (xlib, "XSync"));
    const auto closeDisplay = reinterpret_cast<CloseDisplay> (dlsym (xlib, "XCloseDisplay"));

    bool opened = false;
    // All four are checked before the first call, so a missing symbol gives false without opening
    // a connection.
    if (openDisplay != nullptr && internAtom != nullptr && sync != nullptr && closeDisplay != nullptr)
    {
        if (void* display = openDisplay (nullptr))
        {
            // The 0 is only_if_exists: the server creates a missing name, and an existing one
            // keeps its atom, so repeated calls are harmless.
            for (const auto* name : atomNames)
                internAtom (display, name, 0);
            sync (display, 0);
            closeDisplay (display);
            opened = true;
        }
    }

    // Comes after closeDisplay because the pointers lead into this library; it drops only the
    // reference taken above, so a host's own Xlib stays loaded.
    dlclose (xlib);
    return opened;
}

} // namespace janglebolt::lv2
