/*
 * Calls the Listen button's mouse, key and focus handlers directly and checks what each step does
 * to the processor's listenActive flag and the button's toggle state. The fixture opens a whole
 * editor, so a press has to travel from the button to the processor. The last test uses a button
 * with no editor around it.
 */
#include "EditorTestSupport.h"

using editortest::OpenEditor;

namespace
{
juce::MouseEvent mouseEventOn (juce::Component& component)
{
    return editortest::mouseEventAt (component, { component.getWidth() / 2.0f, component.getHeight() / 2.0f });
}

struct ListenFixture : ::testing::Test
{
    // Must be declared before listen: members are initialised in order, and the button is looked
    // up in this editor's panel.
    OpenEditor open;
    ListenButton& listen = editortest::control<ListenButton> (open.panel(), "Listen");

    // Reads the processor's flag rather than the button's state, so a press that never gets
    // through is noticed.
    bool listening() const { return open.processor.listenActive.load(); }
};
} // namespace

TEST_F (ListenFixture, MouseHoldsWhileDownAndNeverLeavesTheButtonToggled)
{
    listen.mouseDown (mouseEventOn (listen));
    EXPECT_TRUE (listening());
    EXPECT_TRUE (listen.getToggleState());

    listen.mouseUp (mouseEventOn (listen));
    EXPECT_FALSE (listening());
    EXPECT_FALSE (listen.getToggleState());
}

TEST_F (ListenFixture, SpaceBarHoldsUntilReleasedAndOtherKeysDoNotEndIt)
{
    EXPECT_TRUE (listen.keyPressed (juce::KeyPress (juce::KeyPress::spaceKey)));
    EXPECT_TRUE (listening());

    listen.keyPressed (juce::KeyPress ('a'));
    EXPECT_TRUE (listening());

    // The space bar is up (nothing holds it in a test): its release ends the hold.
    EXPECT_TRUE (listen.keyStateChanged (false));
    EXPECT_FALSE (listening());
}

TEST_F (ListenFixture, FocusLossAndEscapeEndTheHold)
{
    listen.keyPressed (juce::KeyPress (juce::KeyPress::spaceKey));
    // No key release is sent, so losing the focus has to end the hold by itself.
    listen.focusLost (juce::Component::focusChangedByMouseClick);
    EXPECT_FALSE (listening());

    listen.mouseDown (mouseEventOn (listen));
    // Escape goes to the panel, not the button, and still ends a hold begun with the mouse.
    EXPECT_TRUE (open.panel().keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (listening());
    EXPECT_FALSE (listen.getToggleState());

    // Releasing the mouse afterwards changes nothing more.
    listen.mouseUp (mouseEventOn (listen));
    EXPECT_FALSE (listening());
}

TEST (ListenButton, WorksWithoutAnOwnerCallback)
{
    ListenButton button ("Listen");
    button.setBounds (0, 0, 80, 20);
    button.mouseDown (mouseEventOn (button));
    button.mouseUp (mouseEventOn (button));
    EXPECT_TRUE (button.keyPressed (juce::KeyPress (juce::KeyPress::spaceKey)));
    // The toggle is off although the space bar press before it was never released.
    EXPECT_FALSE (button.getToggleState());
}
