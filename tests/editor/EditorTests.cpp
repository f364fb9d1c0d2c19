/*
 * Checks the editor as a whole: its size and scaling, the size it restores, what closing it does,
 * where its controls stand and what buttons and typed values do to the processor. Buttons are
 * worked by calling onClick directly, so the result can be checked in the next line. The panel
 * keeps its 1200 x 840 layout at each tested size and is scaled by a transform, which is why
 * positions are compared in design pixels. Closing counts as well: an open gesture and a held
 * Listen must end with the editor.
 */
#include "EditorTestSupport.h"

using editortest::control;
using editortest::OpenEditor;

namespace
{
// Reads the horizontal factor of the panel's transform, which is 1 at the design size.
float panelScale (JangleboltEditor& editor)
{
    return editor.getPanel().getTransform().mat00;
}

/** The processor's state with one property of the root replaced. */
juce::MemoryBlock stateWithEditorWidth (JangleboltProcessor& processor, const juce::var& width)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    // Goes through JUCE's binary XML form and back, so that setStateInformation gets a block in
    // the format the processor writes itself.
    auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int)block.getSize());
    // A void width removes the attribute, which gives a state that stores no width at all.
    if (width.isVoid())
        xml->removeAttribute ("editorWidth");
    else
        xml->setAttribute ("editorWidth", width.toString());
    juce::MemoryBlock changed;
    juce::AudioProcessor::copyXmlToBinary (*xml, changed);
    return changed;
}
} // namespace

TEST (Editor, IsTheProcessorsEditorAndOpensAtTheDesignSize)
{
    JangleboltProcessor processor;
    // createEditor() hands over ownership. The processor is declared first and so outlives the
    // editor.
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    auto* janglebolt = dynamic_cast<JangleboltEditor*> (editor.get());
    ASSERT_NE (janglebolt, nullptr);
    EXPECT_EQ (editor->getWidth(), 1200);
    EXPECT_EQ (editor->getHeight(), 840);
    EXPECT_FLOAT_EQ (panelScale (*janglebolt), 1.0f);
    EXPECT_EQ (janglebolt->getPanel().getBounds(), juce::Rectangle<int> (0, 0, 1200, 840));
    EXPECT_EQ (janglebolt->getPanel().getTitle(), "Janglebolt contact distortion");
    EXPECT_TRUE (janglebolt->getPanel().getWantsKeyboardFocus());
}

TEST (Editor, ResizingKeepsTheShapeWithinTheLimitsAndStoresTheSize)
{
    OpenEditor open;
    auto& editor = *open.editor;
    auto* constrainer = editor.getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    EXPECT_EQ (constrainer->getMinimumWidth(), 900);
    EXPECT_EQ (constrainer->getMinimumHeight(), 630);
    EXPECT_EQ (constrainer->getMaximumWidth(), 1800);
    EXPECT_EQ (constrainer->getMaximumHeight(), 1260);
    // 10 / 7 is 1200 / 840. The limits are 0.75 and 1.5 times the design size, so both have this
    // shape too.
    EXPECT_NEAR (constrainer->getFixedAspectRatio(), 10.0 / 7.0, 1e-12);

    struct Case
    {
        juce::Rectangle<int> asked;
        int width, height;
        float scale;
    };
    // The scale is the width over 1200: 1800 gives 1.5, 900 gives 0.75 and 1500 gives 1.25. The
    // 1500 case has to stay last, because the checks after the loop expect its scale and stored
    // size.
    for (const auto& c : { Case{ { 0, 0, 5000, 5000 }, 1800, 1260, 1.5f },
                           Case{ { 0, 0, 100, 100 }, 900, 630, 0.75f },
                           Case{ { 0, 0, 1500, 1050 }, 1500, 1050, 1.25f } })
    {
        editor.setBoundsConstrained (c.asked);
        EXPECT_EQ (editor.getWidth(), c.width);
        EXPECT_EQ (editor.getHeight(), c.height);
        EXPECT_FLOAT_EQ (panelScale (editor), c.scale);
        EXPECT_EQ (open.processor.editorWidth.load(), c.width);
        EXPECT_EQ (open.processor.editorHeight.load(), c.height);
        // Scaling never lays the panel out again.
        EXPECT_EQ (editor.getPanel().getBounds(), juce::Rectangle<int> (0, 0, 1200, 840));
    }

    // A host forcing an empty window changes neither the scale nor the stored size.
    editor.setSize (0, 1050);
    // setSize() does not go through the constrainer, so the width of 0 does reach the editor. A
    // scale taken from it would shrink the panel to nothing.
    EXPECT_FLOAT_EQ (panelScale (editor), 1.25f);
    EXPECT_EQ (open.processor.editorWidth.load(), 1500);
    EXPECT_EQ (open.processor.editorHeight.load(), 1050);
}

TEST (Editor, OpensAtTheRestoredSizeWithinTheLimits)
{
    struct Case
    {
        juce::var storedWidth;
        int width, height;
    };
    // The height follows from the width at 10 : 7, so 1500 gives 1050. Widths of 5000 and 100 are
    // brought to the limits, and a state without a width opens at the design size.
    for (const auto& c :
         { Case{ 1500, 1500, 1050 }, Case{ 5000, 1800, 1260 }, Case{ 100, 900, 630 }, Case{ juce::var(), 1200, 840 } })
    {
        JangleboltProcessor processor;
        // Differs from the default on purpose: in the case without a stored width, the editor must
        // open at 1200 and not at this leftover 1000.
        processor.editorWidth = 1000;
        const auto state = stateWithEditorWidth (processor, c.storedWidth);
        processor.setStateInformation (state.getData(), (int)state.getSize());

        JangleboltEditor editor (processor);
        EXPECT_EQ (editor.getWidth(), c.width) << c.storedWidth.toString();
        EXPECT_EQ (editor.getHeight(), c.height) << c.storedWidth.toString();
    }
}

TEST (Editor, ClosingTheEditorClosesAnOpenGestureAndEndsListen)
{
    JangleboltProcessor processor;
    {
        // The editor lives only in this block. Its destruction has to finish the gesture begun
        // below and switch Listen off, as nothing else here does.
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
        processor.beginParameterGesture ("contact");
        processor.setParameterValue ("contact", 0.2f);
        processor.listenActive = true;
    }
    EXPECT_FALSE (processor.listenActive.load());
    // The drag became one finished step: it can be undone.
    EXPECT_TRUE (processor.canUndo());
    // Goes back to 0.64, the value contact had before the gesture began.
    processor.undo();
    EXPECT_NEAR (processor.getParameterValue ("contact"), 0.64f, 1e-6f);
}

TEST (Editor, ControlsStandAtTheirPlacesWithTheirTexts)
{
    OpenEditor open;
    auto& panel = open.panel();

    struct Case
    {
        const char* title;
        juce::Rectangle<int> bounds;
    };
    // Lookup is by title and the bounds are in panel coordinates, so this list fails when a
    // control is moved or retitled.
    for (const auto& c : { Case{ "<", { 24, 100, 34, 32 } },
                           Case{ "Undo", { 586, 100, 59, 32 } },
                           Case{ "ON", { 1058, 28, 117, 36 } },
                           Case{ "Paper", { 914, 319, 244, 35 } },
                           Case{ "Scrape", { 1078, 402, 78, 34 } },
                           Case{ "Lock Output", { 1044, 577, 126, 23 } },
                           Case{ "Listen", { 480, 706, 87, 27 } },
                           Case{ "Shuffle Colors", { 939, 794, 235, 30 } } })
        EXPECT_EQ (control (panel, c.title).getBounds(), c.bounds) << c.title;

    // A named slider: name label, track below it and the split range captions.
    auto& output = control<juce::Slider> (panel, "Output");
    EXPECT_EQ (output.getBounds(), juce::Rectangle<int> (910, 605, 260, 58));
    EXPECT_EQ (output.getTextFromValue (3.0), "+3.0 dB");
    EXPECT_EQ (output.getTooltip(), "Adjust the final output level. The meters show the actual output.");
    auto* named = panel.findNamedSlider ("output");
    ASSERT_NE (named, nullptr);
    EXPECT_EQ (named->nameLabel.getBounds(), juce::Rectangle<int> (910, 601, 166, 28));
    EXPECT_EQ (named->leftRangeLabel.getText(), "-24 dB");
    EXPECT_EQ (named->rightRangeLabel.getText(), "+12 dB");
    // Ends at 1040 + 130 = 1170, flush with the right end of the slider at 910 + 260.
    EXPECT_EQ (named->rightRangeLabel.getBounds(), juce::Rectangle<int> (1040, 665, 130, 19));
    // Both start as true, so a false afterwards comes from the label. The label reaches from y =
    // 601 to 629 and overlaps the slider, which starts at 605; if it took clicks, it could block
    // that part of the slider.
    bool clicks = true, childClicks = true;
    named->nameLabel.getInterceptsMouseClicks (clicks, childClicks);
    EXPECT_FALSE (clicks);

    // The trigger edges are bare value boxes.
    auto* low = panel.findNamedSlider ("triggerLow");
    ASSERT_NE (low, nullptr);
    EXPECT_EQ (low->slider.getBounds(), juce::Rectangle<int> (230, 706, 110, 27));
    EXPECT_FALSE (low->nameLabel.isVisible());
    EXPECT_EQ (low->slider.getTextFromValue (low->slider.getValue()), "80 Hz");

    // The first refresh has already replaced the construction text.
    EXPECT_EQ (control (panel, "Loose Bridge").getButtonText(), "Loose Bridge  v");
}

TEST (Editor, ButtonsEditThroughTheUndoableOperations)
{
    OpenEditor open;
    auto& panel = open.panel();
    auto& processor = open.processor;

    // Wood is material 2 and Wire is 0. No tick runs before the checks, so the click itself has to
    // update the lit state and enable Undo.
    control (panel, "Wood").onClick();
    EXPECT_EQ (processor.getParameterValue ("material"), 2.0f);
    EXPECT_TRUE (control (panel, "Wood").getToggleState());
    EXPECT_FALSE (control (panel, "Wire").getToggleState());
    EXPECT_TRUE (control (panel, "Undo").isEnabled());

    control (panel, "Undo").onClick();
    EXPECT_EQ (processor.getParameterValue ("material"), 0.0f);
    EXPECT_TRUE (control (panel, "Wire").getToggleState());

    // Clicking the lit choice again records nothing.
    control (panel, "Wire").onClick();
    // Redo still leads to Wood because the click before it recorded nothing. A new step would have
    // emptied the redo history and left the material at 0.
    control (panel, "Redo").onClick();
    EXPECT_EQ (processor.getParameterValue ("material"), 2.0f);

    auto& bypass = control (panel, "ON");
    EXPECT_TRUE (bypass.getToggleState());
    // The text and the lit state must both switch with the click, without waiting for a refresh
    // tick.
    bypass.onClick();
    EXPECT_GT (processor.getParameterValue ("bypass"), 0.5f);
    EXPECT_EQ (bypass.getButtonText(), "BYPASSED");
    EXPECT_FALSE (bypass.getToggleState());
    bypass.onClick();
    EXPECT_EQ (bypass.getButtonText(), "ON");
    EXPECT_TRUE (bypass.getToggleState());

    control (panel, "B").onClick();
    // Slot B has index 1. The button titled "A > B" turns its text round while B is active.
    EXPECT_EQ (processor.getActiveABSlot(), 1);
    EXPECT_TRUE (control (panel, "B").getToggleState());
    EXPECT_EQ (control (panel, "A > B").getButtonText(), "B > A");

    // Read beforehand so that the test holds whichever state the lock starts in.
    const bool mixWasLocked = processor.mixLocked.load();
    control (panel, "Lock Mix").onClick();
    EXPECT_NE (processor.mixLocked.load(), mixWasLocked);
    EXPECT_EQ (control (panel, "Lock Mix").getToggleState(), !mixWasLocked);
}

TEST (Editor, DoubleClickValueIsTheParametersDefault)
{
    OpenEditor open;
    for (const char* id : { "contact", "decay", "output", "triggerHigh" })
    {
        auto* named = open.panel().findNamedSlider (id);
        ASSERT_NE (named, nullptr);
        auto* parameter = open.processor.getParameterById (id);
        // The parameter gives its default on the scale from 0 to 1, while the slider works in
        // plain units such as Hz, so the default is converted before the comparison.
        EXPECT_NEAR (
            named->slider.getDoubleClickReturnValue(), parameter->convertFrom0to1 (parameter->getDefaultValue()), 1e-3)
            << id;
    }
}

TEST (Editor, ShuffleAlwaysChangesThePaletteAndRemembersThePreviousOne)
{
    OpenEditor open;
    auto& processor = open.processor;
    // Repeated so that a choice able to land on the current palette gets many chances to do so.
    // The panel must have applied the new palette when the click returns, as no tick runs here.
    for (int round = 0; round < 30; ++round)
    {
        const auto before = processor.palette.load();
        control (open.panel(), "Shuffle Colors").onClick();
        EXPECT_NE (processor.palette.load(), before);
        EXPECT_EQ (processor.previousPalette.load(), before);
        EXPECT_EQ (open.panel().getAppliedPalette(), processor.palette.load());
    }
}

TEST (Editor, TypedTriggerEdgesNeverInvertTheBand)
{
    OpenEditor open;
    auto& processor = open.processor;
    auto* low = open.panel().findNamedSlider ("triggerLow");
    auto* high = open.panel().findNamedSlider ("triggerHigh");
    ASSERT_NE (low, nullptr);
    ASSERT_NE (high, nullptr);

    // Uses the slider's own text parsing and notifies synchronously, so each entry has taken
    // effect before the next line runs.
    const auto type = [] (JangleboltPanel::NamedSlider& box, const char* text)
    { box.slider.setValue (box.slider.getValueFromText (text), juce::sendNotificationSync); };

    // The entries build on each other, so their order matters. With high at 4080, low stops at
    // 4080 / 1.02 = 4000. Once low is 2500, typing 100 for high stops at 2500 * 1.02 = 2550. The
    // last entry takes low down to 30 and leaves high where it is.
    type (*high, "4080");
    type (*low, "5000");
    EXPECT_NEAR (processor.getParameterValue ("triggerLow"), 4000.0f, 0.5f);
    type (*low, "2.5k");
    EXPECT_NEAR (processor.getParameterValue ("triggerLow"), 2500.0f, 0.5f);
    type (*high, "100");
    EXPECT_NEAR (processor.getParameterValue ("triggerHigh"), 2550.0f, 0.5f);
    type (*low, "kHz");
    EXPECT_NEAR (processor.getParameterValue ("triggerLow"), 30.0f, 0.01f) << "raised to the range";

    // The high box may still hold the typed 100; the tick replaces it with the clamped 2550, which
    // is shown in kHz.
    open.panel().runRefreshTick();
    EXPECT_EQ (high->slider.getTextFromValue (high->slider.getValue()), "2.55 kHz");
}
