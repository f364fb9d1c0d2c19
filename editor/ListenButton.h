#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** A press-and-hold button that reports both edges of the hold: from the mouse,
    from the space bar while it has the focus, and (for the end) from losing
    focus, so an audition can never be left running by a missed release. It
    never toggles itself; its owner sets the toggle state from outside. */
class ListenButton final : public juce::TextButton
{
public:
    using juce::TextButton::TextButton;
    ~ListenButton() override;

    /** true when a hold starts, false when it ends. */
    std::function<void (bool)> onHoldChange;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    bool keyPressed (const juce::KeyPress&) override;
    bool keyStateChanged (bool isKeyDown) override;
    void focusLost (FocusChangeType) override;

private:
    void reportHold (bool held);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ListenButton)
};
