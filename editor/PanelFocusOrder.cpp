#include "editor/PanelFocusOrder.h"

PanelFocusOrder::PanelFocusOrder (std::function<std::vector<juce::Component*>()> readingOrder, bool forKeyboard)
    : order (std::move (readingOrder)), keyboard (forKeyboard)
{
}

std::vector<juce::Component*> PanelFocusOrder::getAllComponents (juce::Component*)
{
    std::vector<juce::Component*> components;
    for (auto* component : order())
    {
        if (component == nullptr || ! component->isVisible())
            continue;
        if (keyboard && (! component->isEnabled() || ! component->getWantsKeyboardFocus()))
            continue;
        components.push_back (component);
    }
    return components;
}

juce::Component* PanelFocusOrder::getDefaultComponent (juce::Component* parent)
{
    const auto all = getAllComponents (parent);
    return all.empty() ? nullptr : all.front();
}

juce::Component* PanelFocusOrder::getNextComponent (juce::Component* current)
{
    return step (current, 1);
}

juce::Component* PanelFocusOrder::getPreviousComponent (juce::Component* current)
{
    return step (current, -1);
}

juce::Component* PanelFocusOrder::step (juce::Component* current, int direction)
{
    const auto all = getAllComponents (nullptr);
    if (all.empty())
        return nullptr;

    // The focus may sit inside a control (a slider's value box while typing)
    // or on the panel itself: find the control that holds it.
    for (size_t i = 0; i < all.size(); ++i)
    {
        if (all[i] == current || all[i]->isParentOf (current))
        {
            const auto next = (int) i + direction;
            if (next < 0 || next >= (int) all.size())
                return nullptr; // the framework wraps round to the other end
            return all[(size_t) next];
        }
    }

    return direction > 0 ? all.front() : all.back();
}
