#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The keyboard between the editor and the host's window around it.

    A host's convention decides where keys go: a click on a control moves a
    value, it does not take the host's shortcuts away (Space for the
    transport...). The framework's window takes the system's keyboard focus
    at every mouse press, so inside a host the editor gives it back after a
    click that opens no value box, and takes it while a value box is open.

    On Linux this is X11's input focus: the window that held it when the
    pointer came in gets it back. Elsewhere the framework's own behaviour
    stays, and these calls do nothing. */
class HostKeyboard final : public juce::MouseListener
{
public:
    /** What holds the keyboard after a click, once the button is released:
        the panel after a click on its background, an open value box, or
        null for a click that leaves the keyboard to the host. Unset: every
        click gives it back. */
    std::function<juce::Component* (const juce::MouseEvent&)> keyboardAfterClick;

    /** Added as a mouse listener of the panel and its children. */
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    /** Call while the pointer moves into or over the editor, before it is
        pressed: remembers which window of the host has the keyboard. */
    void noteHostFocus (juce::Component& editorPart);

    /** Gives the keyboard back to the host's window if the editor's window
        holds it; `editorPart` is any component of the editor. */
    void giveBackToHost (juce::Component& editorPart);

    /** Takes the keyboard for `component` (a value box being typed into)
        even where the host's window holds it; a component that holds it
        already, itself or a child of it, keeps it as it is. */
    void takeFor (juce::Component& component);

private:
    unsigned long hostFocusWindow = 0;
};
