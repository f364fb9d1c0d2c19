#pragma once

/** The display's keyboard focus, read and moved as another program on the
    same display would (Xlib's own names stay in the .cpp: its macros clash
    with the framework's). */
class XFocusProbe
{
public:
    XFocusProbe();
    ~XFocusProbe();
    XFocusProbe (const XFocusProbe&) = delete;
    XFocusProbe& operator= (const XFocusProbe&) = delete;

    /** A mapped 100 x 100 window of this connection, at a screen position. */
    unsigned long makeWindow (int x, int y);
    void focus (unsigned long window);
    unsigned long focused() const;

private:
    void* display = nullptr;
    unsigned long window = 0;
};
