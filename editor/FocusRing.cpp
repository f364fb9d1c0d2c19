/*
 * Paints an outline round one control, chosen afresh at each paint from the current focus, so no
 * focus position is stored that could go stale. A keyboard move turns the ring on and a mouse
 * press turns it off; focus changes in between only ask for a repaint. A pictured control
 * overrides both.
 */
#include "editor/FocusRing.h"

namespace
{
constexpr float ringGap = 3.0f;
constexpr float ringThickness = 2.0f;
constexpr float ringCorner = 5.0f;
} // namespace

FocusRing::FocusRing (std::function<juce::Component*(juce::Component*)> controlHolding) : findControl (std::move (controlHolding))
{
    setInterceptsMouseClicks (false, false);
    setWantsKeyboardFocus (false);
    setAccessible (false);
    // The desktop holds a plain pointer to this listener, so the destructor has to remove it.
    juce::Desktop::getInstance().addFocusChangeListener (this);
}

FocusRing::~FocusRing()
{
    juce::Desktop::getInstance().removeFocusChangeListener (this);
}

void FocusRing::keyboardMovedFocus()
{
    keyboardMode = true;
    repaint();
}

void FocusRing::setColour (juce::Colour ringColour)
{
    colour = ringColour;
    repaint();
}

void FocusRing::markForPicture (juce::Component* control)
{
    pictured = control;
    repaint();
}

juce::Component* FocusRing::getMarkedControl() const
{
    if (pictured != nullptr)
        return pictured.getComponent();

    // Looked up when asked, so the ring is where the focus is now.
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    // A focused component that findControl maps to null gets no ring.
    return keyboardMode && focused != nullptr ? findControl (focused) : nullptr;
}

void FocusRing::mouseDown (const juce::MouseEvent&)
{
    if (! keyboardMode)
        return;
    keyboardMode = false;
    repaint();
}

void FocusRing::globalFocusChanged (juce::Component*)
{
    if (keyboardMode)
        repaint();
}

void FocusRing::paint (juce::Graphics& g)
{
    auto* control = getMarkedControl();
    // A picture's panel is on no desktop, so only a live ring asks for a showing control.
    if (control == nullptr || ! control->isVisible() || (control != pictured && ! control->isShowing())
        || getParentComponent() == nullptr)
        return;

    const auto bounds = areaOf != nullptr ? areaOf (control) : getLocalArea (control, control->getLocalBounds());
    // With a gap of 3, a 100 x 20 area becomes 106 x 26; the 2-wide stroke is centred on that
    // edge, covering 2 to 4 units outside the control.
    const auto area = bounds.toFloat().expanded (ringGap);
    g.setColour (colour);
    g.drawRoundedRectangle (area, ringCorner, ringThickness);
}
