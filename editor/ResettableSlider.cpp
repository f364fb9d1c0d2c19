#include "editor/ResettableSlider.h"

#include <utility>

namespace
{
bool startsAValue (juce::juce_wchar character)
{
    return juce::CharacterFunctions::isDigit (character) || character == '.' || character == ',' || character == '-'
           || character == '+';
}
} // namespace

ResettableSlider::ResettableSlider()
{
    setWantsKeyboardFocus (true);
}

ResettableSlider::~ResettableSlider()
{
    if (auto* box = getValueBox())
        box->removeListener (this);
}

void ResettableSlider::mouseDown (const juce::MouseEvent& e)
{
    keySteps.finish();
    if (onPress != nullptr)
        onPress (e);
    juce::Slider::mouseDown (e);
}

void ResettableSlider::mouseDoubleClick (const juce::MouseEvent& e)
{
    juce::Slider::mouseDoubleClick (e);
    if (onDoubleClick != nullptr)
        onDoubleClick (e);
}

bool ResettableSlider::keyPressed (const juce::KeyPress& key)
{
    if (! isEnabled())
        return false;

    if (const auto target = keyboardStepTarget (key, getValue(), getMinimum(), getMaximum(), keyStepScale))
    {
        keySteps.beforeStep();
        setValue (*target, juce::sendNotificationSync);
        return true;
    }

    const auto modifiers = key.getModifiers();
    if (modifiers.isCtrlDown() || modifiers.isAltDown() || modifiers.isCommandDown())
        return false;

    if (key.getKeyCode() == juce::KeyPress::returnKey)
    {
        keySteps.finish();
        noteEntryFromKeyboard();
        showTextBox();
        return true;
    }

    // Typing a number starts the entry with that character, as in a spreadsheet cell.
    if (const auto character = key.getTextCharacter(); startsAValue (character))
    {
        keySteps.finish();
        noteEntryFromKeyboard();
        showTextBox();
        if (auto* box = getValueBox())
            if (auto* editor = box->getCurrentTextEditor())
                editor->insertTextAtCaret (juce::String::charToString (character));
        return true;
    }

    return false;
}

bool ResettableSlider::keyStateChanged (bool isKeyDown)
{
    if (! isKeyDown)
        keySteps.keyReleased();
    return false;
}

void ResettableSlider::focusLost (FocusChangeType cause)
{
    keySteps.finish();
    juce::Slider::focusLost (cause);
}

void ResettableSlider::childrenChanged()
{
    juce::Slider::childrenChanged();
    // The look-and-feel remakes the value box; the new one must report back too.
    if (auto* box = getValueBox())
        box->addListener (this);
}

juce::Label* ResettableSlider::getValueBox() const
{
    for (auto* child : getChildren())
        if (auto* box = dynamic_cast<juce::Label*> (child))
            return box;
    return nullptr;
}

void ResettableSlider::noteEntryFromKeyboard()
{
    // A key reaching an entry the pointer opened does not make it a keyboard entry.
    if (auto* box = getValueBox(); box == nullptr || ! box->isBeingEdited())
        entryFromKeyboard = true;
}

void ResettableSlider::editorShown (juce::Label*, juce::TextEditor& entry)
{
    if (onEntryOpened != nullptr)
        onEntryOpened (entry, entryFromKeyboard);
}

void ResettableSlider::editorHidden (juce::Label*, juce::TextEditor& editor)
{
    const bool fromKeyboard = std::exchange (entryFromKeyboard, false);

    // Enter or Escape ends the entry with the focus still in the box: the
    // keyboard goes back to the slider, or to whoever had it before the
    // pointer opened the box. A click elsewhere has already moved the focus
    // on; it stays there.
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    if (! (focused == nullptr || focused == &editor || editor.isParentOf (focused)) || ! isShowing())
        return;

    if (! fromKeyboard && onPointerEntryClosed != nullptr)
        onPointerEntryClosed();
    else
        grabKeyboardFocus();
}
