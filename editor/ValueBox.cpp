#include "editor/ValueBox.h"

ValueBox::ValueBox() : juce::Label ({}, {})
{
    setKeyboardType (juce::TextInputTarget::decimalKeyboard);
}

std::unique_ptr<juce::AccessibilityHandler> ValueBox::createAccessibilityHandler()
{
    // The slider speaks for its value; the box would only repeat it.
    return createIgnoredAccessibilityHandler (*this);
}

// The framework ends an entry when its text changes or its editor loses the
// focus while the box does not hold the focus. With no component focused at
// all, the window itself lost the focus: the entry waits for it to come
// back. A move to another control ends it as usual.
void ValueBox::textEditorTextChanged (juce::TextEditor& entry)
{
    if (juce::Component::getCurrentlyFocusedComponent() != nullptr)
        juce::Label::textEditorTextChanged (entry);
}

void ValueBox::textEditorFocusLost (juce::TextEditor& entry)
{
    if (juce::Component::getCurrentlyFocusedComponent() != nullptr)
        juce::Label::textEditorFocusLost (entry);
}
