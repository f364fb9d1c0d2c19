#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** A text button of the panel as a screen reader meets it.

    The panel's lit buttons never toggle themselves: their state follows the
    processor through the refresh. The framework's own handler would flip
    that state when a screen reader asks for a toggle; this one presses the
    button instead, so the screen reader gets exactly what a click does, and
    reports the lit state as checked. */
class PanelButton : public juce::TextButton
{
public:
    enum class Kind
    {
        action, // a plain button
        toggle, // lit or not: Bypass, Auto Gain, the locks, PEAK
        choice  // one of a group: A/B, the materials, the behaviors
    };

    PanelButton() = default;
    explicit PanelButton (const juce::String& buttonText) : juce::TextButton (buttonText) {}

    /** How the button is announced; call before it is shown. */
    void setKind (Kind newKind);
    Kind getKind() const noexcept { return kind; }

    /** What a screen reader hears as the button's value, asked for when it
        reads the button (a lit button without one reads "On" or "Off"). */
    void setValueText (std::function<juce::String()> newValueText);

    /** What a screen reader hears as the button's name when that follows
        the sound (the preset shown, ON or BYPASSED); the component's own
        title stays the fixed name that finds the control. */
    void setSpokenTitle (std::function<juce::String()> newSpokenTitle);

    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    /** Space or Enter presses the focused button, at once. */
    bool keyPressed (const juce::KeyPress&) override;

    /** Tells a listening screen reader when the spoken name or the value
        has changed since the last call; nothing when they have not. */
    void notifyIfSpokenChanged();

private:
    juce::String lastSpokenTitle, lastSpokenValue;
    Kind kind = Kind::action;
    std::function<juce::String()> valueText, spokenTitle;
};

/** The role, state, press and toggle of a panel button, and its value text.
    Shared by every button class of the panel. */
std::unique_ptr<juce::AccessibilityHandler> createPanelButtonAccessibility (juce::Button& button,
                                                                            PanelButton::Kind kind,
                                                                            std::function<juce::String()> valueText,
                                                                            std::function<juce::String()> spokenTitle = {});
