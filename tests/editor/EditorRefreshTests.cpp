/*
 * Changes the processor from outside the panel, calls runRefreshTick() by hand and checks what the
 * sliders, buttons and animation then show. The tick carries processor state to the panel, and
 * calling it directly keeps the tests independent of the timer. A slider in use is left alone
 * until the typing or dragging ends. Buttons are found by their titles, which stay the same while
 * their texts change.
 */
#include "EditorTestSupport.h"

using editortest::control;
using editortest::OpenEditor;

TEST (EditorRefresh, AutomationReachesTheSliderWithinOneTick)
{
    OpenEditor open;
    auto* tone = open.panel().findNamedSlider ("tone");
    ASSERT_NE (tone, nullptr);

    testutil::setPlain (open.processor, "tone", 0.2f);
    open.panel().runRefreshTick();
    EXPECT_NEAR (tone->slider.getValue(), 0.2, 1e-6);
    // Pushed without notification: nothing came back as an edit.
    EXPECT_FALSE (open.processor.canUndo());
}

TEST (EditorRefresh, AValueBeingTypedIsNotOverwritten)
{
    OpenEditor open;
    auto* weight = open.panel().findNamedSlider ("weight");
    ASSERT_NE (weight, nullptr);
    juce::Label* box = nullptr;
    for (auto* child : weight->slider.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            box = label;
    ASSERT_NE (box, nullptr);

    const auto before = weight->slider.getValue();
    box->showEditor();
    ASSERT_TRUE (box->isBeingEdited());
    testutil::setPlain (open.processor, "weight", 0.9f);
    open.panel().runRefreshTick();
    // A second tick catches a guard that holds back just one update.
    open.panel().runRefreshTick();
    EXPECT_EQ (weight->slider.getValue(), before);

    // Once the entry ends, the next tick shows the automated value.
    box->hideEditor (true);
    // hideEditor (true) discards the typed text, so closing the box commits no edit and the
    // parameter keeps the automated 0.9.
    open.panel().runRefreshTick();
    EXPECT_NEAR (weight->slider.getValue(), 0.9, 1e-6);
}

TEST (EditorRefresh, ASliderBeingDraggedIsNotOverwritten)
{
    OpenEditor open;
    auto* weight = open.panel().findNamedSlider ("weight");
    ASSERT_NE (weight, nullptr);
    auto& slider = weight->slider;
    const juce::Point<float> onTrack{ slider.getWidth() * 0.3f, slider.getHeight() - 10.0f };

    slider.mouseDown (editortest::mouseEventAt (slider, onTrack));
    const auto underThePointer = slider.getValue();
    // Picks a value far from the one under the pointer, so that an overwritten slider cannot pass
    // for an untouched one.
    testutil::setPlain (open.processor, "weight", underThePointer > 0.5 ? 0.05f : 0.95f);
    open.panel().runRefreshTick();
    open.panel().runRefreshTick();
    EXPECT_EQ (slider.getValue(), underThePointer);

    // After the release the next tick shows the automated value.
    slider.mouseUp (editortest::mouseEventAt (slider, onTrack));
    open.panel().runRefreshTick();
    EXPECT_NEAR (slider.getValue(), underThePointer > 0.5 ? 0.05 : 0.95, 1e-6);
}

TEST (EditorRefresh, PresetNameCarriesTheModifiedMark)
{
    OpenEditor open;
    auto& processor = open.processor;
    // The title stays "Loose Bridge" whichever preset the button shows, so this lookup works
    // before another preset is loaded and after.
    auto& presetButton = control (open.panel(), "Loose Bridge");

    processor.loadFactoryPreset (3);
    open.panel().runRefreshTick();
    const auto name = processor.getPresetName();
    EXPECT_EQ (presetButton.getButtonText(), name + "  v");

    // Moves tone by at least 0.4 whatever the preset holds, so the edit is sure to be a real
    // change.
    processor.setParameterValue ("tone", processor.getParameterValue ("tone") > 0.5f ? 0.1f : 0.9f);
    open.panel().runRefreshTick();
    EXPECT_EQ (presetButton.getButtonText(), name + " *  v");

    // Undo brings back the preset's own value, and the mark has to go with it.
    processor.undo();
    open.panel().runRefreshTick();
    EXPECT_EQ (presetButton.getButtonText(), name + "  v");
}

TEST (EditorRefresh, AutoGainButtonShowsTheCorrectionWhileOn)
{
    OpenEditor open;
    auto& processor = open.processor;
    auto& button = control (open.panel(), "Auto Gain");

    struct Case
    {
        float on;
        float correction;
        const char* text;
    };
    // The number has a sign and one decimal: 11.96 rounds to +12.0 and zero shows as +0.0. In the
    // last case a correction is present but Auto Gain is off, so the button shows its name alone.
    for (const auto& c : { Case{ 1.0f, 0.0f, "Auto Gain +0.0 dB" },
                           Case{ 1.0f, -3.4f, "Auto Gain -3.4 dB" },
                           Case{ 1.0f, 11.96f, "Auto Gain +12.0 dB" },
                           Case{ 0.0f, -3.4f, "Auto Gain" } })
    {
        testutil::setPlain (processor, "autoGain", c.on);
        processor.autoGainDb = c.correction;
        open.panel().runRefreshTick();
        EXPECT_EQ (button.getButtonText(), c.text);
        EXPECT_EQ (button.getToggleState(), c.on > 0.5f);
    }
}

TEST (EditorRefresh, StateChangesBehindTheEditorsBackReachTheButtons)
{
    OpenEditor open;
    auto& processor = open.processor;
    auto& panel = open.panel();

    testutil::setPlain (processor, "bypass", 1.0f);
    testutil::setPlain (processor, "behavior", 2.0f);
    processor.outputClipped = true;
    processor.palette = 4;
    panel.runRefreshTick();

    // The button titled "ON" is lit while bypass is off, so its toggle state is the opposite of
    // the parameter.
    EXPECT_EQ (control (panel, "ON").getButtonText(), "BYPASSED");
    EXPECT_FALSE (control (panel, "ON").getToggleState());
    EXPECT_TRUE (control (panel, "Scrape").getToggleState());
    EXPECT_FALSE (control (panel, "Buzz").getToggleState());
    EXPECT_TRUE (control (panel, "PEAK").getToggleState());
    EXPECT_EQ (panel.getAppliedPalette(), 4);

    // PEAK holds until clicked, then goes dark with the next tick.
    control (panel, "PEAK").onClick();
    // The click clears the processor's flag at once; the button itself follows in the next tick.
    EXPECT_FALSE (processor.outputClipped.load());
    panel.runRefreshTick();
    EXPECT_FALSE (control (panel, "PEAK").getToggleState());
}

TEST (EditorRefresh, OnlyActiveTicksAnimateAndTheTickAfterTheLastOneToo)
{
    // The timer repaints exactly on the ticks that advance the animation.
    OpenEditor open;
    auto& processor = open.processor;
    auto& panel = open.panel();
    // A tick advances the phase by this much when there is activity or when the tick before it had
    // some. The extra tick lets the panel draw the quiet state once after the sound has ended.
    constexpr float step = 0.41f;

    panel.runRefreshTick();
    EXPECT_FLOAT_EQ (panel.getAnimationPhase(), 0.0f) << "silent tick after construction";

    processor.contactLevel = 0.2f;
    panel.runRefreshTick();
    EXPECT_FLOAT_EQ (panel.getAnimationPhase(), step);

    processor.contactLevel = 0.0f;
    panel.runRefreshTick();
    EXPECT_FLOAT_EQ (panel.getAnimationPhase(), 2 * step) << "the tick after the sound died away";
    panel.runRefreshTick();
    panel.runRefreshTick();
    EXPECT_FLOAT_EQ (panel.getAnimationPhase(), 2 * step) << "silent ticks after that";

    processor.triggerLevel = 0.001f;
    panel.runRefreshTick();
    EXPECT_FLOAT_EQ (panel.getAnimationPhase(), 3 * step);

    // An edit counts as activity; Reduced Motion freezes the phase.
    processor.triggerLevel = 0.0f;
    processor.reducedMotion = true;
    testutil::setPlain (processor, "tone", 0.1f);
    // Without Reduced Motion the first of these ticks would advance the phase, both for the edit
    // and as the tick after the trigger level fell to zero.
    panel.runRefreshTick();
    panel.runRefreshTick();
    EXPECT_FLOAT_EQ (panel.getAnimationPhase(), 3 * step);
}
