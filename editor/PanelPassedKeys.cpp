// Keys a host passes on to the editor (a VST3 view's key callbacks). A host
// that does so holds the system's keyboard focus itself and offers each key
// to the plug-in first: what the plug-in does not use, the host does (Space
// for the transport). So a key is used only where the user has shown they
// are working the panel by keys.

#include "editor/JangleboltPanel.h"

namespace
{
bool isTab (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    return key.getKeyCode() == juce::KeyPress::tabKey && ! mods.isCommandDown() && ! mods.isAltDown();
}

bool isUndoOrRedo (const juce::KeyPress& key)
{
    const bool zKey = juce::CharacterFunctions::toUpperCase ((juce::juce_wchar) key.getKeyCode()) == 'Z';
    return zKey && key.getModifiers().isCommandDown() && ! key.getModifiers().isAltDown();
}
} // namespace

// The control the user last moved to by keys, if it can still take them:
// what had the focus when the window lost it, unless a mouse press came since.
juce::Component* JangleboltPanel::controlLastReachedByKeys() const
{
    auto* peer = getPeer();
    if (peer == nullptr || ! focusRing.followsTheKeyboard())
        return nullptr;
    auto* control = findControlHolding (peer->getLastFocusedSubcomponent());
    return control != nullptr && control->isShowing() && control->isEnabled() ? control : nullptr;
}

bool JangleboltPanel::keyPassedByHost (const juce::KeyPress& key)
{
    auto* peer = getPeer();
    if (peer == nullptr || ! juce::MessageManager::existsAndIsCurrentThread())
        return false;

    // The editor holds the keyboard: the key goes where the system would send it.
    const auto deliver = [peer, &key]
    {
        peer->handleKeyUpOrDown (true);
        return peer->handleKeyPress (key);
    };
    if (hasKeyboardFocus (true))
        return deliver();

    // Text being typed into a value box is the user's, wherever the focus went.
    if (auto* entry = findOpenEntry())
    {
        entry->grabKeyboardFocus();
        return hasKeyboardFocus (true) && deliver();
    }

    auto* lastByKeys = controlLastReachedByKeys();
    if (isTab (key))
    {
        // Moving through the panel takes the keyboard, as a press on its
        // background does: the next keys come from the system. Tab from
        // nothing starts at the first control, Shift+Tab at the last.
        const bool forward = ! key.getModifiers().isShiftDown();
        auto order = createKeyboardFocusTraverser();
        juce::Component* target = nullptr;
        if (lastByKeys != nullptr)
            target = forward ? order->getNextComponent (lastByKeys) : order->getPreviousComponent (lastByKeys);
        if (target == nullptr)
        {
            const auto all = order->getAllComponents (this);
            if (! all.empty())
                target = forward ? all.front() : all.back();
        }
        if (target == nullptr)
            return false;
        focusRing.keyboardMovedFocus();
        target->grabKeyboardFocus();
        return true;
    }

    // Any other key goes to that control and up through the panel, as the
    // system's keys would, without taking the keyboard from the host.
    if (lastByKeys != nullptr)
    {
        for (juce::WeakReference<juce::Component> target = lastByKeys; target != nullptr;)
        {
            if (target->keyPressed (key))
                return true;
            if (target == this)
                return false;
            target = target->getParentComponent();
        }
        return false;
    }

    if (isUndoOrRedo (key))
        return keyPressed (key);

    return false;
}

bool JangleboltPanel::keyReleasedInHost()
{
    auto* peer = getPeer();
    if (peer == nullptr || ! juce::MessageManager::existsAndIsCurrentThread())
        return false;
    if (hasKeyboardFocus (true))
        return peer->handleKeyUpOrDown (false);

    for (juce::WeakReference<juce::Component> target = controlLastReachedByKeys(); target != nullptr;)
    {
        if (target->keyStateChanged (false))
            return true;
        if (target == this)
            return false;
        target = target->getParentComponent();
    }
    return false;
}
