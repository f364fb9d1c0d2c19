// The contact display and the trigger track driven the way the framework
// drives them: mouse events delivered to the panel in its logical coordinates.

#include "EditorTestSupport.h"

#include "editor/PanelLayout.h"

using editortest::mouseEventAt;
using editortest::OpenEditor;

namespace
{
// Opens an editor for each test and turns press, dragTo, release and doubleClick into direct calls
// of the panel's mouse handlers, so a value can be checked as soon as a call returns. A gesture
// has to keep the order press, drags, release, because press stores the position that the later
// events report as their start.
struct PanelPointer : ::testing::Test
{
    // Has to stay the first member: the two references below bind into it, and members are
    // initialised in the order of their declaration.
    OpenEditor open;
    JangleboltPanel& panel = open.panel();
    JangleboltProcessor& processor = open.processor;

    float value (const char* id) const { return processor.getParameterValue (id); }

    void press (juce::Point<float> at, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        pressedAt = at;
        panel.mouseDown (mouseEventAt (panel, at, mods));
    }
    void dragTo (juce::Point<float> to, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        panel.mouseDrag (mouseEventAt (panel, to, mods, 1, pressedAt));
    }
    // Passes no modifiers, as the button is already up when this event arrives.
    void release (juce::Point<float> at) { panel.mouseUp (mouseEventAt (panel, at, {}, 1, pressedAt)); }
    void doubleClick (juce::Point<float> at)
    {
        panel.mouseDoubleClick (mouseEventAt (panel, at, juce::ModifierKeys::leftButtonModifier, 2));
    }

    /** The edit the last gesture recorded, undone: true when exactly one step was there. */
    bool undoesInOneStep (const char* id, float before)
    {
        if (!processor.canUndo())
            return false;
        processor.undo();
        // The tolerance grows with the value: 1e-4 for a contact of 0.5, but 0.05 Hz for an edge
        // at 500 Hz. The second canUndo() shows that nothing else was recorded.
        return std::abs (value (id) - before) <= 1e-4f * std::max (1.0f, std::abs (before)) && !processor.canUndo();
    }

    juce::Point<float> pressedAt;
};

float trackX (float frequency)
{
    return panelLayout::triggerFrequencyToX (frequency);
}

constexpr float trackY = 752.0f;
} // namespace

// Contact changes by the vertical distance from the press: 240 pixels cover the range from 0 to 1,
// or 1400 with Shift. From 0.5, 60 down gives 0.5 + 60 / 240 = 0.75, and 140 down with Shift gives
// 0.5 + 140 / 1400 = 0.6. Results are held between 0 and 1.
TEST_F (PanelPointer, ContactDragsAreMeasuredFromThePress)
{
    const auto shift = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier);
    const auto right = juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier);
    struct Case
    {
        const char* what;
        juce::Point<float> from;
        std::vector<float> stepsDown; // successive pointer offsets from the press
        juce::ModifierKeys mods;
        float expected;
    };
    // The corner and edge cases fix the display's area. x = 875.4 counts as inside and 875.6 as
    // outside, as if positions were rounded to whole pixels first. In "past the end and back" the
    // overshoot leaves no trace: 60 from the press still gives 0.75.
    const Case cases[]{
        { "60 down", { 400, 300 }, { 30, 60 }, juce::ModifierKeys::leftButtonModifier, 0.75f },
        { "240 down reaches the end", { 400, 200 }, { 240 }, juce::ModifierKeys::leftButtonModifier, 1.0f },
        { "past the end", { 400, 160 }, { 290 }, juce::ModifierKeys::leftButtonModifier, 1.0f },
        { "120 up", { 400, 400 }, { -120 }, juce::ModifierKeys::leftButtonModifier, 0.0f },
        { "past the end and back", { 400, 160 }, { 290, 60 }, juce::ModifierKeys::leftButtonModifier, 0.75f },
        { "Shift: 140 down", { 400, 200 }, { 140 }, shift, 0.6f },
        { "any button", { 400, 200 }, { 60 }, right, 0.75f },
        { "from the top-left corner", { 24, 151 }, { 60 }, juce::ModifierKeys::leftButtonModifier, 0.75f },
        { "from the last pixel inside", { 875.4f, 458.4f }, { -60 }, juce::ModifierKeys::leftButtonModifier, 0.25f },
        { "right edge is outside", { 875.6f, 300 }, { 60 }, juce::ModifierKeys::leftButtonModifier, 0.5f },
        { "bottom-right corner is outside", { 876, 459 }, { 60 }, juce::ModifierKeys::leftButtonModifier, 0.5f },
        { "below the display", { 400, 470 }, { 60 }, juce::ModifierKeys::leftButtonModifier, 0.5f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Removes steps that a failed case may have left, so that the check for exactly one step
        // keeps its meaning. setPlain below records no step of its own.
        while (processor.canUndo())
            processor.undo();
        testutil::setPlain (processor, "contact", 0.5f);

        press (c.from, c.mods);
        for (auto down : c.stepsDown)
            dragTo (c.from.translated (0.0f, down), c.mods);
        release (c.from.translated (0.0f, c.stepsDown.back()));

        EXPECT_NEAR (value ("contact"), c.expected, 1e-4f);
        // An expected 0.5 means the press was outside the display, and then nothing may be
        // recorded.
        if (std::abs (c.expected - 0.5f) > 1e-4f)
            EXPECT_TRUE (undoesInOneStep ("contact", 0.5f));
        else
            EXPECT_FALSE (processor.canUndo());
    }
}

TEST_F (PanelPointer, ShiftRescalesTheWholeDistanceAndTheSliderFollows)
{
    testutil::setPlain (processor, "contact", 0.2f);
    auto& slider = panel.findNamedSlider ("contact")->slider;

    press ({ 300, 200 });
    dragTo ({ 300, 320 });
    EXPECT_NEAR (value ("contact"), 0.7f, 1e-4f);
    EXPECT_NEAR (slider.getValue(), 0.7, 1e-4) << "the slider follows during the drag";

    const auto shift = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier);
    // Same pointer position, now with Shift: all 120 pixels count at 1400 to the range, so contact
    // falls from 0.7 to about 0.286. If Shift affected later movement only, the value would stay
    // at 0.7.
    dragTo ({ 300, 320 }, shift);
    EXPECT_NEAR (value ("contact"), 0.2f + 120.0f / 1400.0f, 1e-4f);
    release ({ 300, 320 });
    EXPECT_TRUE (undoesInOneStep ("contact", 0.2f));
}

TEST_F (PanelPointer, ADragBackToItsStartRecordsNothing)
{
    testutil::setPlain (processor, "contact", 0.4f);
    press ({ 500, 300 });
    // Takes contact up by 80 / 240 to about 0.733 in between, so the gesture does change the value
    // before it returns.
    dragTo ({ 500, 380 });
    dragTo ({ 500, 300 });
    release ({ 500, 300 });
    EXPECT_NEAR (value ("contact"), 0.4f, 1e-6f);
    EXPECT_FALSE (processor.canUndo());
}

TEST_F (PanelPointer, DoubleClickInTheDisplayRestoresContactAsOneEdit)
{
    testutil::setPlain (processor, "contact", 0.3f);
    doubleClick ({ 500, 300 });
    EXPECT_NEAR (value ("contact"), 0.64f, 1e-5f);
    EXPECT_TRUE (undoesInOneStep ("contact", 0.3f));

    // Contact already stands at its default here, so the double-click has nothing to change.
    testutil::setPlain (processor, "contact", 0.64f);
    doubleClick ({ 500, 300 });
    EXPECT_FALSE (processor.canUndo()) << "no change, no step";
}

TEST_F (PanelPointer, TheTrackPicksTheNearerHandleAndJumpsItToThePointer)
{
    struct Case
    {
        const char* what;
        float low, high;
        float pressX;
        float expectedLow, expectedHigh;
    };
    // The track is logarithmic, so the middle in pixels is the geometric mean of the edges, about
    // 316 Hz. Both handles are equally near there, and the high one is taken.
    const auto midway = (trackX (100.0f) + trackX (1000.0f)) / 2.0f;
    // The edges keep a ratio of at least 1.02. With both at 1000 Hz the high handle is taken
    // although the pointer is left of it, and it stops at 1000 * 1.02 = 1020. Presses past either
    // end of the track give the limits, 30 and 18000 Hz.
    const Case cases[]{
        { "midway grabs the high handle", 100, 1000, midway, 100, std::sqrt (100.0f * 1000.0f) },
        { "left end, low handle nearer", 100, 5000, 36, 30, 5000 },
        { "right end", 100, 5000, 566, 100, 18000 },
        { "beyond the right end", 100, 5000, 575, 100, 18000 },
        { "coinciding handles: the high one", 1000, 1000, trackX (1000.0f) - 40.0f, 1000, 1020 },
        { "hit area's top-left corner", 100, 5000, 26, 30, 5000 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        testutil::setPlain (processor, "triggerLow", c.low);
        testutil::setPlain (processor, "triggerHigh", c.high);
        // The case text decides the height: one with "corner" in it presses at the top row of the
        // hit area, so rewording a case can change what it tests.
        const auto pressY = std::string (c.what).find ("corner") != std::string::npos ? 726.0f : trackY;
        press ({ c.pressX, pressY });
        release ({ c.pressX, pressY });
        EXPECT_NEAR (value ("triggerLow"), c.expectedLow, c.expectedLow * 1e-3f);
        EXPECT_NEAR (value ("triggerHigh"), c.expectedHigh, c.expectedHigh * 1e-3f);
    }
}

TEST_F (PanelPointer, OutsideTheHitAreaTheTrackIgnoresThePress)
{
    testutil::setPlain (processor, "triggerLow", 100.0f);
    testutil::setPlain (processor, "triggerHigh", 5000.0f);
    // The hit area starts at x = 26 and y = 726 and ends before x = 576 and y = 778. The drag from
    // (576, 752) leads back over the track and must still do nothing, because the press took no
    // handle.
    for (auto at : { juce::Point<float>{ 576, 778 }, { 576, 752 }, { 300, 778 }, { 25, 752 }, { 300, 725 } })
    {
        press (at);
        dragTo (at.translated (-200.0f, 0.0f));
        release (at);
    }
    EXPECT_NEAR (value ("triggerLow"), 100.0f, 0.1f);
    EXPECT_NEAR (value ("triggerHigh"), 5000.0f, 1.0f);
    EXPECT_FALSE (processor.canUndo());
}

TEST_F (PanelPointer, ADraggedEdgeStopsShortOfTheOtherAndTheDragIsOneEdit)
{
    testutil::setPlain (processor, "triggerLow", 500.0f);
    testutil::setPlain (processor, "triggerHigh", 1020.0f);

    // Left of both handles and nearer to the low one, which stays taken even when the pointer
    // later passes the high one.
    press ({ trackX (500.0f) - 5.0f, trackY });
    dragTo ({ 300, trackY });
    dragTo ({ 560, trackY });
    // x = 560 is far beyond the high edge, so the low one stops at 1020 / 1.02 = 1000.
    EXPECT_NEAR (value ("triggerLow"), 1000.0f, 0.5f);
    release ({ 560, trackY });
    EXPECT_TRUE (undoesInOneStep ("triggerLow", 500.0f));
}

TEST_F (PanelPointer, DoubleClickOnTheTrackRestoresBothEdgesAsOneEdit)
{
    testutil::setPlain (processor, "triggerLow", 200.0f);
    testutil::setPlain (processor, "triggerHigh", 3000.0f);
    doubleClick ({ 300, trackY });
    EXPECT_NEAR (value ("triggerLow"), 80.0f, 0.01f);
    EXPECT_NEAR (value ("triggerHigh"), 12000.0f, 1.0f);

    // One undo has to bring back both edges; two separate steps would leave canUndo() true.
    processor.undo();
    EXPECT_NEAR (value ("triggerLow"), 200.0f, 0.01f);
    EXPECT_NEAR (value ("triggerHigh"), 3000.0f, 0.5f);
    EXPECT_FALSE (processor.canUndo());
}

TEST_F (PanelPointer, TypedEdgesAreClampedAgainstTheOtherEdge)
{
    struct Case
    {
        const char* box;
        const char* typed;
        float low, high;
        const char* changed;
        float expected;
    };
    // Low goes up to high / 1.02 at most, so 5000 against 4080 becomes 4000. High goes down to low
    // * 1.02 at least, so 900 against 1000 becomes 1020. Both stay within 30 to 18000 Hz. A "k" or
    // "kHz" after the number multiplies it by 1000, and text without a number ends at 30.
    const Case cases[]{
        { "triggerLow", "5000", 100, 4080, "triggerLow", 4000 },
        { "triggerLow", "2.5k", 100, 18000, "triggerLow", 2500 },
        { "triggerLow", "2.5 kHz", 100, 18000, "triggerLow", 2500 },
        { "triggerLow", "400", 100, 18000, "triggerLow", 400 },
        { "triggerLow", "kHz", 100, 18000, "triggerLow", 30 },
        { "triggerHigh", "900", 1000, 5000, "triggerHigh", 1020 },
        { "triggerHigh", "20k", 100, 5000, "triggerHigh", 18000 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.box) + " <- " + c.typed);
        testutil::setPlain (processor, "triggerLow", c.low);
        testutil::setPlain (processor, "triggerHigh", c.high);
        // Brings the sliders up to the values just set, so that the text is typed over the current
        // state.
        panel.runRefreshTick();

        auto& slider = panel.findNamedSlider (c.box)->slider;
        juce::Label* box = nullptr;
        // JUCE keeps a slider's value box as a child Label. Setting its text with a synchronous
        // notification has the slider handle it like an entry by the user.
        for (auto* child : slider.getChildren())
            if (auto* label = dynamic_cast<juce::Label*> (child))
                box = label;
        ASSERT_NE (box, nullptr);
        box->setText (c.typed, juce::sendNotificationSync);

        EXPECT_NEAR (value (c.changed), c.expected, c.expected * 1e-4f);
        // The slider may still hold the number as typed; the tick copies the clamped parameter
        // value into it.
        panel.runRefreshTick();
        EXPECT_NEAR (slider.getValue(), c.expected, c.expected * 1e-4f) << "the box shows the clamped value";
    }
}
