#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

/** The panel's controls in reading order, for Tab and Shift+Tab and for the
    order in which a screen reader lists them. The framework's own order
    (by position) would visit the sliders' value boxes, which speak for
    nothing, and put the Bypass button, drawn high at the right, first.

    For the keyboard only shown, enabled controls that take the focus count;
    a screen reader also meets the readouts and the disabled buttons. */
class PanelFocusOrder final : public juce::ComponentTraverser
{
public:
    PanelFocusOrder (std::function<std::vector<juce::Component*>()> readingOrder, bool forKeyboard);

    juce::Component* getDefaultComponent (juce::Component* parent) override;
    juce::Component* getNextComponent (juce::Component* current) override;
    juce::Component* getPreviousComponent (juce::Component* current) override;
    std::vector<juce::Component*> getAllComponents (juce::Component* parent) override;

private:
    juce::Component* step (juce::Component* current, int direction);

    std::function<std::vector<juce::Component*>()> order;
    bool keyboard;
};
