#include "editor/PassedKeys.h"

#include "editor/JangleboltPanel.h"

#include <algorithm>
#include <vector>

namespace
{
// Few keys are ever held at once; a short list needs no allocation after
// the first few presses and keeps the order of no importance.
std::vector<int>& heldByHost()
{
    static std::vector<int> keys;
    return keys;
}

int comparable (int keyCode)
{
    // A letter is the same key whatever its case (Shift+Z comes as 'Z').
    return keyCode < 256 ? (int) juce::CharacterFunctions::toLowerCase ((juce::juce_wchar) keyCode) : keyCode;
}

JangleboltPanel* findPanel (juce::Component& component)
{
    if (auto* panel = dynamic_cast<JangleboltPanel*> (&component))
        return panel;
    for (auto* child : component.getChildren())
        if (auto* panel = findPanel (*child))
            return panel;
    return nullptr;
}
} // namespace

namespace passedKeys
{
bool isHeld (int keyCode)
{
    const auto& keys = heldByHost();
    return juce::KeyPress::isKeyCurrentlyDown (keyCode)
           || std::find (keys.begin(), keys.end(), comparable (keyCode)) != keys.end();
}

bool pressed (juce::Component& editorWindow, const juce::KeyPress& key)
{
    if (! key.isValid())
        return false;
    auto& keys = heldByHost();
    const int code = comparable (key.getKeyCode());
    if (std::find (keys.begin(), keys.end(), code) == keys.end())
        keys.push_back (code);

    auto* panel = findPanel (editorWindow);
    if (panel == nullptr)
        return false;
    const bool hadKeyboard = editorWindow.hasKeyboardFocus (true);
    const bool used = panel->keyPassedByHost (key);
    // Once the editor takes the keyboard the host passes nothing more, not
    // even the releases: from here the system reports which keys are held.
    if (! hadKeyboard && editorWindow.hasKeyboardFocus (true))
        keys.clear();
    return used;
}

bool released (juce::Component& editorWindow, int keyCode)
{
    auto& keys = heldByHost();
    keys.erase (std::remove (keys.begin(), keys.end(), comparable (keyCode)), keys.end());

    auto* panel = findPanel (editorWindow);
    return panel != nullptr && panel->keyReleasedInHost();
}

void forgetHeldKeys()
{
    heldByHost().clear();
}
} // namespace passedKeys
