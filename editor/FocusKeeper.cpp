#include "editor/FocusKeeper.h"

FocusKeeper::FocusKeeper (juce::Component& home, std::function<juce::Component*()> openEntry)
    : homeComponent (home), findOpenEntry (std::move (openEntry))
{
}

void FocusKeeper::focusChanged()
{
    // Nothing focused any more: the window lost the focus (or it was given away).
    if (juce::Component::getCurrentlyFocusedComponent() == nullptr)
    {
        windowAway = true;
        choiceMade = false;
        choice = nullptr;
    }
}

void FocusKeeper::mouseDown (const juce::MouseEvent&)
{
    if (! windowAway)
        return;
    // A press is the user's choice even when it gives no control the keyboard.
    choiceMade = true;
    choice = juce::Component::getCurrentlyFocusedComponent();
}

juce::Component* FocusKeeper::rightfulTarget() const
{
    if (auto* entry = findOpenEntry != nullptr ? findOpenEntry() : nullptr)
        return entry;
    if (choiceMade)
        return choice != nullptr ? choice.get() : &homeComponent;
    return nullptr;
}

bool FocusKeeper::keyPressed (const juce::KeyPress& key, juce::Component* target)
{
    if (redelivering || target == nullptr)
        return false;

    auto* rightful = rightfulTarget();
    // Whatever the window did before, the keys from now on follow the focus.
    windowAway = false;
    choiceMade = false;

    const bool belongs = rightful == nullptr || rightful == target
                         || (rightful != &homeComponent && rightful->isParentOf (target));
    if (belongs || ! rightful->isShowing())
        return false;

    auto* peer = rightful->getPeer();
    rightful->grabKeyboardFocus();
    if (peer == nullptr || ! rightful->hasKeyboardFocus (true))
        return false;

    // The key starts again from where it belongs.
    const juce::ScopedValueSetter<bool> once (redelivering, true);
    peer->handleKeyPress (key);
    return true;
}
