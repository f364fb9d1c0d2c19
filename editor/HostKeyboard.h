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
class HostKeyboard final : public juce::MouseListener, private juce::Timer
{
public:
    /** What holds the keyboard after a click, once the button is released:
        the panel after a click on its background, an open value box, or
        null for a click that leaves the keyboard to the host. Unset: every
        click gives it back. */
    std::function<juce::Component* (const juce::MouseEvent&)> keyboardAfterClick;

    ~HostKeyboard() override;

    /** Added as a mouse listener of the panel and its children. */
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    /** Call while the pointer moves into or over the editor, before it is
        pressed: remembers which window of the host has the keyboard. */
    void noteHostFocus (juce::Component& editorPart);

    /** Gives the keyboard back to the host's window if the editor's window
        holds it; `editorPart` is any component of the editor. */
    void giveBackToHost (juce::Component& editorPart);

    /** Takes the keyboard for `component` (a value box being typed into)
        even where the host's window holds it; a component that holds it
        already, itself or a child of it, keeps it as it is.

        The host's toolkit may still be answering the click's focus changes
        and move the focus into a window of its own a moment later (more so
        on a busy machine or at a larger scale, where drawing takes longer).
        For a short while after, as long as the pointer stays over the
        editor and no new press comes, the keyboard is taken back. */
    void takeFor (juce::Component& component);

    /** How long after takeFor() a move of the focus into the host's window
        counts as the toolkit's late answer to the click, not the user's. */
    static constexpr int keepMilliseconds = 800;

private:
    void timerCallback() override;
    void stopKeeping();

    unsigned long hostFocusWindow = 0;
    juce::Component::SafePointer<juce::Component> kept;
    juce::uint32 keepUntil = 0;
};
