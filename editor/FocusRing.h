#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The mark around the control that has the keyboard focus, drawn over the
    panel in the palette's focus colour. It shows only once the keyboard has
    moved the focus (Tab), and hides on the next mouse press: a click never
    shows a ring, as users of desktop programs expect. */
class FocusRing final : public juce::Component, private juce::FocusChangeListener
{
public:
    /** `controlHolding` names the panel control that holds a focused
        component (a slider for its value box), or null for none. */
    explicit FocusRing (std::function<juce::Component*(juce::Component*)> controlHolding);

    /** The area a control occupies on the panel, if more than its own bounds
        (a slider with its range captions); the ring goes round it. */
    std::function<juce::Rectangle<int> (juce::Component*)> areaOf;
    ~FocusRing() override;

    /** The keyboard moved the focus: show the ring from now on. */
    void keyboardMovedFocus();
    void setColour (juce::Colour ringColour);

    /** Draws the ring round this control whatever has the focus, for a
        picture of the panel drawn without a window (null: back to the focus). */
    void markForPicture (juce::Component* control);

    /** The control the ring is drawn around, or null when none is drawn. */
    juce::Component* getMarkedControl() const;
    /** Whether the keyboard moved the focus since the last mouse press. */
    bool followsTheKeyboard() const noexcept { return keyboardMode; }

    void paint (juce::Graphics&) override;
    /** Added to the panel as a listener for every press on it or its children. */
    void mouseDown (const juce::MouseEvent&) override;

private:
    void globalFocusChanged (juce::Component* focusedComponent) override;

    std::function<juce::Component*(juce::Component*)> findControl;
    juce::Colour colour;
    bool keyboardMode = false;
    juce::Component::SafePointer<juce::Component> pictured;
};
