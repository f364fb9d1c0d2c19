#pragma once

#include "editor/KeyboardSteps.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** A value a screen reader can read but not change, asked for when read. */
std::unique_ptr<juce::AccessibilityValueInterface> makeReadOnlyValue (std::function<juce::String()> text);

/** Words for something the panel only paints (a meter, an indicator), for
    screen readers: an invisible, unclickable component over the painting
    with a title and a read-only value. `update` re-reads the value and tells
    a listening screen reader when it changed; the panel calls it a few
    times a second, not every frame. */
class PanelReadout final : public juce::Component
{
public:
    PanelReadout (const juce::String& title, std::function<juce::String()> valueText);

    void update();
    juce::String getValueText() const { return shownValue; }

    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

private:
    std::function<juce::String()> read;
    juce::String shownValue;
};

/** The contact display as a control: it shows Contact and the indicator,
    and moves Contact from the keyboard as the Contact slider does (the mouse
    drags the display through the panel itself). */
class ContactDisplayControl final : public juce::Component
{
public:
    ContactDisplayControl();

    /** Contact's position 0..1, and the indicator's word. */
    std::function<double()> getPosition;
    std::function<void (double)> setPosition;
    std::function<juce::String()> describe;
    /** Its onStart and onEnd frame each run of key steps. */
    KeyStepRun keySteps;

    bool keyPressed (const juce::KeyPress&) override;
    bool keyStateChanged (bool isKeyDown) override;
    void focusLost (FocusChangeType) override;

    /** Tells a listening screen reader when what it would read has changed. */
    void update();

    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

private:
    juce::String shownValue;
};
