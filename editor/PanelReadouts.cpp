/*
 * Gives screen readers words and values for things the panel paints, and lets the keyboard move
 * one of them. Both components cache the text they last announced, and their update calls compare
 * fresh text with that cache so a notification goes out only on a difference. Each builds an
 * accessibility handler around a small value object: one kind ignores writes, the other passes
 * them to the control's callbacks. Changes from keys and from a screen reader both go through the
 * control's key step run, which must be begun before the position is set.
 */
#include "editor/PanelReadouts.h"

#include "editor/KeyboardSteps.h"

namespace
{
class ReadOnlyText final : public juce::AccessibilityTextValueInterface
{
public:
    explicit ReadOnlyText (std::function<juce::String()> textToRead) : text (std::move (textToRead)) {}

    bool isReadOnly() const override { return true; }
    juce::String getCurrentValueAsString() const override { return text(); }
    void setValueAsString (const juce::String&) override {}

private:
    std::function<juce::String()> text;
};

/** Keeps what a control's value reads and tells a listening screen reader
    only when those words change, not on every refresh. */
void showValue (juce::Component& control, juce::String& shown, const juce::String& now)
{
    if (now == shown)
        return;
    // Stored before the notification, so a reader that asks for the value in response gets the new
    // words.
    shown = now;
    if (auto* handler = control.getAccessibilityHandler())
        handler->notifyAccessibilityEvent (juce::AccessibilityEvent::valueChanged);
}

} // namespace

std::unique_ptr<juce::AccessibilityValueInterface> makeReadOnlyValue (std::function<juce::String()> text)
{
    return std::make_unique<ReadOnlyText> (std::move (text));
}

namespace
{
// Reads through the control's callbacks on each request, not from its cached text; unset callbacks
// read as 0 or empty text.
class ContactValue final : public juce::AccessibilityValueInterface
{
public:
    explicit ContactValue (ContactDisplayControl& controlToRead) : control (controlToRead) {}

    bool isReadOnly() const override { return false; }
    double getCurrentValue() const override { return control.getPosition != nullptr ? control.getPosition() : 0.0; }
    juce::String getCurrentValueAsString() const override { return control.describe != nullptr ? control.describe() : juce::String(); }

    void setValue (double newValue) override
    {
        if (control.setPosition == nullptr)
            return;
        // A screen reader's set is one whole edit, like a key step.
        control.keySteps.finish();
        control.keySteps.beforeStep();
        // Out-of-range requests are clamped: 1.4 sets 1.0 and -0.2 sets 0.0.
        control.setPosition (juce::jlimit (0.0, 1.0, newValue));
        control.keySteps.finish();
    }

    void setValueAsString (const juce::String& text) override { setValue (text.getDoubleValue()); }
    AccessibleValueRange getRange() const override { return { { 0.0, 1.0 }, 0.01 }; }

private:
    ContactDisplayControl& control;
};
} // namespace

//==============================================================================
PanelReadout::PanelReadout (const juce::String& title, std::function<juce::String()> valueText)
    : read (std::move (valueText))
{
    setTitle (title);
    setInterceptsMouseClicks (false, false);
    setWantsKeyboardFocus (false);
    // Calls the callback during construction, so whatever it reads must already exist; the first
    // update then announces only a real difference.
    shownValue = read();
}

void PanelReadout::update()
{
    showValue (*this, shownValue, read());
}

std::unique_ptr<juce::AccessibilityHandler> PanelReadout::createAccessibilityHandler()
{
    // The value returns the cached text, so what is read matches what the last update compared.
    return std::make_unique<juce::AccessibilityHandler> (
        *this, juce::AccessibilityRole::staticText, juce::AccessibilityActions(),
        juce::AccessibilityHandler::Interfaces { makeReadOnlyValue ([this] { return shownValue; }) });
}

//==============================================================================
ContactDisplayControl::ContactDisplayControl()
{
    setTitle ("Contact display");
    setInterceptsMouseClicks (false, false);
    setWantsKeyboardFocus (true);
    // A click on the display is the panel's (a drag); it must not take the focus.
    setMouseClickGrabsKeyboardFocus (false);
}

// Returning false leaves the key unused, so it can travel on to the parent component.
bool ContactDisplayControl::keyPressed (const juce::KeyPress& key)
{
    if (getPosition == nullptr || setPosition == nullptr)
        return false;

    // The display moves Contact, a percentage, in the slider's own steps.
    static const auto contactSteps = keyStepScaleFor ("contact");
    const auto target = keyboardStepTarget (key, getPosition(), 0.0, 1.0, contactSteps);
    if (! target)
        return false;

    // The run is left open after the step, so repeats of a held key can join it; key release and
    // focus loss are handled below.
    keySteps.beforeStep();
    setPosition (*target);
    update();
    return true;
}

bool ContactDisplayControl::keyStateChanged (bool isKeyDown)
{
    if (! isKeyDown)
        keySteps.keyReleased();
    return false;
}

void ContactDisplayControl::focusLost (FocusChangeType)
{
    // After the focus moves, the key's release may no longer arrive here, so the run is closed
    // now.
    keySteps.finish();
}

void ContactDisplayControl::update()
{
    showValue (*this, shownValue, describe != nullptr ? describe() : juce::String());
}

std::unique_ptr<juce::AccessibilityHandler> ContactDisplayControl::createAccessibilityHandler()
{
    return std::make_unique<juce::AccessibilityHandler> (
        *this, juce::AccessibilityRole::slider, juce::AccessibilityActions(),
        juce::AccessibilityHandler::Interfaces { std::make_unique<ContactValue> (*this) });
}
