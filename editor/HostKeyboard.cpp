// The framework's X11 layer is needed here: its display and the X library
// functions it has loaded.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "editor/HostKeyboard.h"

HostKeyboard::~HostKeyboard()
{
    stopTimer();
}

void HostKeyboard::mouseEnter (const juce::MouseEvent& e)
{
    noteHostFocus (*e.eventComponent);
}

void HostKeyboard::mouseDown (const juce::MouseEvent&)
{
    // A new press decides afresh where the keyboard goes.
    stopKeeping();
}

void HostKeyboard::stopKeeping()
{
    stopTimer();
    kept = nullptr;
}

void HostKeyboard::mouseUp (const juce::MouseEvent& e)
{
    // On release, not on the press: a click on a value opens its box on
    // release, and the box keeps the keyboard. Taken again here, not only at
    // the press: the window manager and the host's toolkit may have moved
    // the focus meanwhile.
    if (auto* keeper = keyboardAfterClick != nullptr ? keyboardAfterClick (e) : nullptr)
        takeFor (*keeper);
    else
        giveBackToHost (*e.eventComponent);
}

#if JUCE_LINUX || JUCE_BSD

namespace
{
using juce::X11Symbols;

::Display* display()
{
    return juce::XWindowSystem::getInstance()->getDisplay();
}

::Window nativeWindowOf (juce::Component& component)
{
    auto* peer = component.getPeer();
    return peer != nullptr ? (::Window) peer->getNativeHandle() : 0;
}

::Window parentOf (::Window window)
{
    ::Window root = 0, parent = 0;
    ::Window* children = nullptr;
    unsigned int count = 0;
    if (X11Symbols::getInstance()->xQueryTree (display(), window, &root, &parent, &children, &count) == 0)
        return 0;
    if (children != nullptr)
        X11Symbols::getInstance()->xFree (children);
    return parent == root ? 0 : parent;
}

/** Whether `window` is `ancestor` or lies inside it. */
bool isWithin (::Window window, ::Window ancestor)
{
    for (int depth = 0; window != 0 && depth < 64; ++depth, window = parentOf (window))
        if (window == ancestor)
            return true;
    return false;
}

::Window currentFocus()
{
    ::Window focus = 0;
    int revert = 0;
    X11Symbols::getInstance()->xGetInputFocus (display(), &focus, &revert);
    return focus == PointerRoot ? 0 : focus;
}

bool isViewable (::Window window)
{
    XWindowAttributes attributes {};
    return window != 0 && X11Symbols::getInstance()->xGetWindowAttributes (display(), window, &attributes) != 0
           && attributes.map_state == IsViewable;
}

/** Asks the host's top-level window to take the focus itself, the way a
    window manager does (ICCCM's WM_TAKE_FOCUS), so its toolkit puts the
    keyboard where the host wants it. False when no window around the editor
    takes part in that protocol. */
bool askTopLevelToTakeFocus (::Window window)
{
    auto* symbols = X11Symbols::getInstance();
    const auto protocols = symbols->xInternAtom (display(), "WM_PROTOCOLS", True);
    const auto takeFocus = symbols->xInternAtom (display(), "WM_TAKE_FOCUS", True);
    if (protocols == None || takeFocus == None)
        return false;

    ::Window client = 0;
    for (int depth = 0; window != 0 && depth < 64; ++depth, window = parentOf (window))
    {
        Atom type = None;
        int format = 0;
        unsigned long items = 0, remaining = 0;
        unsigned char* data = nullptr;
        if (symbols->xGetWindowProperty (display(), window, protocols, 0, 32, False, XA_ATOM, &type, &format, &items,
                                         &remaining, &data)
                == Success
            && data != nullptr)
        {
            const auto* atoms = reinterpret_cast<const Atom*> (data);
            for (unsigned long i = 0; i < items; ++i)
                if (atoms[i] == takeFocus)
                    client = window;
            symbols->xFree (data);
        }
    }
    if (client == 0)
        return false;

    XEvent message {};
    message.xclient.type = ClientMessage;
    message.xclient.window = client;
    message.xclient.message_type = protocols;
    message.xclient.format = 32;
    message.xclient.data.l[0] = (long) takeFocus;
    message.xclient.data.l[1] = CurrentTime;
    symbols->xSendEvent (display(), client, False, NoEventMask, &message);
    return true;
}
} // namespace

void HostKeyboard::noteHostFocus (juce::Component& editorPart)
{
    const auto ours = nativeWindowOf (editorPart);
    if (ours == 0 || display() == nullptr)
        return;
    juce::XWindowSystemUtilities::ScopedXLock lock;
    const auto focus = currentFocus();
    if (focus != 0 && ! isWithin (focus, ours))
        hostFocusWindow = focus;
}

void HostKeyboard::giveBackToHost (juce::Component& editorPart)
{
    stopKeeping();
    const auto ours = nativeWindowOf (editorPart);
    if (ours == 0 || display() == nullptr)
        return;

    {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        if (! isWithin (currentFocus(), ours))
            return;

        // A window around ours would not do: with the pointer over the
        // editor, X gives the keys of a focused ancestor to the window
        // under the pointer, ours.
        const auto remembered = (::Window) hostFocusWindow;
        if (remembered != 0 && ! isWithin (remembered, ours) && ! isWithin (ours, remembered) && isViewable (remembered))
            X11Symbols::getInstance()->xSetInputFocus (display(), remembered, RevertToParent, CurrentTime);
        else if (! askTopLevelToTakeFocus (ours))
            if (const auto parent = parentOf (ours); isViewable (parent))
                X11Symbols::getInstance()->xSetInputFocus (display(), parent, RevertToParent, CurrentTime);
        X11Symbols::getInstance()->xFlush (display());
    }

    // The framework hears of it from the window's focus-out; until then no
    // control of ours should think it has the keys.
    if (auto* focused = juce::Component::getCurrentlyFocusedComponent(); focused != nullptr
        && (focused == &editorPart || editorPart.getTopLevelComponent()->isParentOf (focused)))
        focused->giveAwayKeyboardFocus();
}

void HostKeyboard::takeFor (juce::Component& component)
{
    const auto ours = nativeWindowOf (component);
    if (ours != 0 && display() != nullptr)
    {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        if (! isWithin (currentFocus(), ours) && isViewable (ours))
        {
            X11Symbols::getInstance()->xSetInputFocus (display(), ours, RevertToParent, CurrentTime);
            X11Symbols::getInstance()->xSync (display(), False);
        }
    }
    if (! component.hasKeyboardFocus (true))
        component.grabKeyboardFocus();

    kept = &component;
    keepUntil = juce::Time::getMillisecondCounter() + (juce::uint32) keepMilliseconds;
    startTimer (40);
}

void HostKeyboard::timerCallback()
{
    auto* component = kept.getComponent();
    if (component == nullptr || juce::Time::getMillisecondCounter() > keepUntil || ! component->isShowing())
    {
        stopKeeping();
        return;
    }

    // The user went elsewhere: the keyboard is theirs to move.
    auto* top = component->getTopLevelComponent();
    const auto& mouse = juce::Desktop::getInstance().getMainMouseSource();
    if (mouse.isDragging() || ! top->getScreenBounds().contains (mouse.getScreenPosition().roundToInt()))
    {
        stopKeeping();
        return;
    }

    const auto ours = nativeWindowOf (*component);
    if (ours == 0 || display() == nullptr)
        return;
    bool taken = false;
    {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        if (! isWithin (currentFocus(), ours) && isViewable (ours))
        {
            X11Symbols::getInstance()->xSetInputFocus (display(), ours, RevertToParent, CurrentTime);
            X11Symbols::getInstance()->xSync (display(), False);
            taken = true;
        }
    }
    if (taken && ! component->hasKeyboardFocus (true))
        component->grabKeyboardFocus();
}

#else

void HostKeyboard::noteHostFocus (juce::Component&) {}
void HostKeyboard::giveBackToHost (juce::Component&) {}
void HostKeyboard::takeFor (juce::Component& component)
{
    if (! component.hasKeyboardFocus (true))
        component.grabKeyboardFocus();
}
void HostKeyboard::timerCallback() { stopKeeping(); }

#endif
