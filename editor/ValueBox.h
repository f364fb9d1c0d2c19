#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The text box of a named slider: its value, and its entry while typing.

    An entry ends with Return, Escape, Tab or a click elsewhere, never
    because the focus moved: inside a host on Linux the window manager and
    the host's toolkit take the focus for a moment at every click, and the
    typed text must survive that. */
class ValueBox final : public juce::Label
{
public:
    ValueBox();

    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override {}
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

protected:
    void textEditorTextChanged (juce::TextEditor&) override;
    void textEditorFocusLost (juce::TextEditor&) override;
};
