#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** Keeps the keys going where the user put them while the window around the
    editor loses the focus and gets it back.

    Inside a host on Linux, the window manager and the host's toolkit take
    the focus from an embedded editor for a moment at every click in it.
    When the window gets it back, the framework quietly hands the keyboard
    to the control that had it when the window lost it, even if the user has
    since clicked another control or opened a value box, and the keys typed
    next would land in that older control.

    The keeper hears every key before the control it reaches (it is a key
    listener of `home` and of every control) and sends it where it belongs: to the
    value box being typed into, if there is one; after the window came back,
    to what the user pressed meanwhile, or to `home` (nothing in particular)
    when the press gave no control the keyboard. */
class FocusKeeper final : public juce::MouseListener, public juce::KeyListener
{
public:
    /** `home` takes the keys when nothing else should; `openEntry` gives the
        text editor of a value box being typed into, or null. */
    FocusKeeper (juce::Component& home, std::function<juce::Component*()> openEntry);

    /** Call on every change of focus that `home` hears of (its own, or its
        children's focus coming or going). */
    void focusChanged();

    /** Hears every press in `home` (added as a mouse listener that hears its
        children), after the press has moved the focus. */
    void mouseDown (const juce::MouseEvent&) override;

    bool keyPressed (const juce::KeyPress&, juce::Component* target) override;

private:
    juce::Component* rightfulTarget() const;

    juce::Component& homeComponent;
    std::function<juce::Component*()> findOpenEntry;
    juce::WeakReference<juce::Component> choice;
    bool windowAway = false;
    bool choiceMade = false;
    bool redelivering = false;
};
