#pragma once

#include "editor/KeyboardSteps.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** A named slider of the panel. It tells its owner about a press before
    handling it and about a double-click after handling it, and it works from
    the keyboard: it takes the focus, moves with the arrow, Page, Home and End
    keys, and opens its value box on Enter or on a typed digit.

    A run of key steps is one edit, like a drag (see KeyStepRun). */
class ResettableSlider final : public juce::Slider, private juce::Label::Listener
{
public:
    ResettableSlider();
    ~ResettableSlider() override;

    std::function<void (const juce::MouseEvent&)> onPress;
    std::function<void (const juce::MouseEvent&)> onDoubleClick;
    /** The value box opened for typing; `fromKeyboard` when Enter or a typed
        character opened it, not the pointer. */
    std::function<void (juce::TextEditor& entry, bool fromKeyboard)> onEntryOpened;
    /** An entry the pointer opened ended with the keyboard still in it.
        Unset: the slider takes the keyboard, as after a keyboard entry. */
    std::function<void()> onPointerEntryClosed;
    /** Its onStart and onEnd frame each run of key steps. */
    KeyStepRun keySteps;
    /** Where the arrow, Page, Home and End keys take the value. */
    KeyStepScale keyStepScale = KeyStepScale::linear (0.001, 0.01, 0.1);

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    bool keyPressed (const juce::KeyPress& key) override;
    bool keyStateChanged (bool isKeyDown) override;
    void focusLost (FocusChangeType cause) override;
    void childrenChanged() override;

    /** The value box, which the slider makes and remakes itself. */
    juce::Label* getValueBox() const;

private:
    void editorShown (juce::Label*, juce::TextEditor&) override;
    void editorHidden (juce::Label*, juce::TextEditor&) override;
    void labelTextChanged (juce::Label*) override {}

    void noteEntryFromKeyboard();

    bool entryFromKeyboard = false;
};
