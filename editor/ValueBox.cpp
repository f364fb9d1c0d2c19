#include "editor/ValueBox.h"

ValueBox::ValueBox() : juce::Label ({}, {})
{
    setKeyboardType (juce::TextInputTarget::decimalKeyboard);
    // A press opens the entry, which takes the keyboard itself; the slider
    // must not take it first (inside a host that would keep it from the host).
    setMouseClickGrabsKeyboardFocus (false);
}

std::unique_ptr<juce::AccessibilityHandler> ValueBox::createAccessibilityHandler()
{
    // The slider speaks for its value; the box would only repeat it.
    return createIgnoredAccessibilityHandler (*this);
}

// The framework also ends an entry when its text changes or its editor
// loses the focus while the box does not hold the focus. Inside a host the
// focus comes and goes with the host's window at every click, so only the
// user ends an entry here: Return, Escape, and (the box is modal while it is
// open) a click elsewhere or Tab.
void ValueBox::textEditorTextChanged (juce::TextEditor&) {}

void ValueBox::textEditorFocusLost (juce::TextEditor&) {}
