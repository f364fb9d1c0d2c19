/*
 * Turns mouse, space bar and focus events into onHoldChange calls. No hold state is kept, so the
 * owner may hear the same value twice in a row: key repeats report true again, and focusLost
 * reports false even without a hold.
 */
#include "editor/ListenButton.h"

#include "editor/PassedKeys.h"

ListenButton::~ListenButton()
{
    // Destruction moves the focus away; that must not call back into an owner
    // that is being torn down.
    onHoldChange = nullptr;
}

void ListenButton::reportHold (bool held)
{
    if (onHoldChange)
        onHoldChange (held);
}

void ListenButton::mouseDown (const juce::MouseEvent& event)
{
    juce::TextButton::mouseDown (event);
    reportHold (true);
}

void ListenButton::mouseUp (const juce::MouseEvent& event)
{
    // Reported before the base class can run the click, so the hold has ended by then.
    reportHold (false);
    juce::TextButton::mouseUp (event);
}

bool ListenButton::keyPressed (const juce::KeyPress& key)
{
    if (key == juce::KeyPress::spaceKey)
    {
        reportHold (true);
        return true;
    }
    return juce::TextButton::keyPressed (key);
}

bool ListenButton::keyStateChanged (bool)
{
    if (!passedKeys::isHeld (juce::KeyPress::spaceKey))
        reportHold (false);
    return true;
}

void ListenButton::focusLost (FocusChangeType)
{
    reportHold (false);
}
