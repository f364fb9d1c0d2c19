// A double-click reaches the panel the way the framework delivers it: press,
// release, press, release, then the double-click event. The first press may
// move a value already (a trigger handle or a slider's thumb jumps to the
// pointer); the whole double-click must still be one undoable edit.

#include "EditorTestSupport.h"

#include "editor/PanelLayout.h"

#include <map>

using editortest::mouseEventAt;
using editortest::OpenEditor;

namespace
{
// Both maps are keyed by parameter ID. Each ID in reset must also be in start, because the test
// looks it up there with at(), which throws on a missing key.
struct DoubleClickCase
{
    const char* name;
    const char* slider; // the named slider clicked, or nullptr for the panel itself
    juce::Point<float> at; // in the clicked component's coordinates
    std::map<juce::String, float> start;
    std::map<juce::String, float> reset;
};

// GoogleTest finds this overload through the argument's namespace, so it has to stay beside the
// struct. Without it a failure would print the raw bytes of the case.
void PrintTo (const DoubleClickCase& c, std::ostream* os)
{
    *os << c.name;
}

/** Counts the host gestures each parameter receives. */
struct GestureCounter : juce::AudioProcessorParameter::Listener
{
    // Listens from construction to destruction, so the scope of a counter decides which events it
    // sees. The processor must outlive it.
    explicit GestureCounter (juce::AudioProcessor& p) : processor (p)
    {
        for (auto* parameter : processor.getParameters())
            parameter->addListener (this);
    }
    ~GestureCounter() override
    {
        for (auto* parameter : processor.getParameters())
            parameter->removeListener (this);
    }
    void parameterValueChanged (int, float) override {}
    void parameterGestureChanged (int index, bool starting) override
    {
        // The first gesture on a parameter creates its pair as (0, 0). Looking up an untouched
        // parameter gives the same pair, which then fails a comparison with (1, 1).
        auto& counts = gestures[index];
        (starting ? counts.first : counts.second)++;
    }

    juce::AudioProcessor& processor;
    std::map<int, std::pair<int, int>> gestures; // parameter index: begins, ends
};

// Listeners are told an index while the cases name IDs; this links the two.
int parameterIndex (JangleboltProcessor& processor, const juce::String& id)
{
    return processor.getParameterById (id)->getParameterIndex();
}

const float pressY = 752.0f; // the trigger track's middle
const float sliderTrackY = 43.0f; // the track's middle inside a named slider

class DoubleClicks : public ::testing::TestWithParam<DoubleClickCase>
{
protected:
    OpenEditor open;
    JangleboltProcessor& processor = open.processor;

    // Mouse events go straight to the component returned here, so the case's position is relative
    // to it: the panel for a null name, otherwise the slider inside the named control.
    juce::Component& target()
    {
        const auto* slider = GetParam().slider;
        if (slider == nullptr)
            return open.panel();
        return open.panel().findNamedSlider (slider)->slider;
    }

    // Values set as a host would set them: no undo step of their own.
    void setWithoutHistory (const std::map<juce::String, float>& values)
    {
        // Hosts speak in normalised values, hence the conversion from plain units. No gesture is
        // opened around the change.
        for (const auto& [id, value] : values)
        {
            auto* parameter = processor.getParameterById (id);
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
        }
        // The controls must show the new values before the first press; otherwise the thumbs and
        // handles would still stand where the old values put them.
        open.panel().refreshFromProcessor();
    }

    void expectValues (const std::map<juce::String, float>& values, const char* when)
    {
        // The tolerance is 0.001 for values up to 1 and grows with larger ones: 12000 Hz may be
        // off by 12, 80 Hz by 0.08.
        for (const auto& [id, value] : values)
            EXPECT_NEAR (processor.getParameterValue (id), value, 1e-3f * std::max (1.0f, value)) << id << " " << when;
    }
};
} // namespace

TEST_P (DoubleClicks, AreOneUndoableEditBackToTheValuesBeforeTheFirstPress)
{
    const auto& c = GetParam();
    setWithoutHistory (c.start);
    // Setting the start values must leave the history empty, or the single Undo checked later
    // would prove nothing.
    ASSERT_FALSE (processor.canUndo());

    auto& component = target();
    const auto left = juce::ModifierKeys::leftButtonModifier;
    // Created after the start values are set, so it counts the click sequence alone.
    GestureCounter wholeSequence (processor);
    // The last argument is the click count, 1 for the first press and 2 for the second. Releases
    // carry no button modifier because the button is already up.
    component.mouseDown (mouseEventAt (component, c.at, left, 1));
    component.mouseUp (mouseEventAt (component, c.at, {}, 1));
    component.mouseDown (mouseEventAt (component, c.at, left, 2));
    component.mouseUp (mouseEventAt (component, c.at, {}, 2));
    {
        // This second counter sees the double-click event only, apart from any gestures the two
        // presses made. Parameters already at their reset value are skipped, as they need no
        // gesture.
        GestureCounter doubleClickEvent (processor);
        component.mouseDoubleClick (mouseEventAt (component, c.at, left, 2));

        // The reset reaches the host as one gesture on each parameter it changes.
        for (const auto& [id, value] : c.reset)
            if (std::abs (c.start.at (id) - value) > 1e-6f)
            {
                const auto counts = doubleClickEvent.gestures[parameterIndex (processor, id)];
                EXPECT_EQ (counts, std::make_pair (1, 1)) << id;
            }
    }
    for (const auto& [index, counts] : wholeSequence.gestures)
        EXPECT_EQ (counts.first, counts.second) << "every gesture the double-click opens is closed, parameter " << index;

    expectValues (c.reset, "after the double-click");

    // True when at least one parameter starts away from its reset value. It is false for the mix
    // case that begins and ends at 0.35.
    bool changed = false;
    for (const auto& [id, value] : c.reset)
        changed = changed || std::abs (c.start.at (id) - value) > 1e-6f;

    if (!changed)
    {
        EXPECT_FALSE (processor.canUndo()) << "a double-click that ends where it began records nothing";
        return;
    }

    // One Undo has to skip the jump made by the first press. From 80 Hz the low handle returns to
    // 200, not to the 700 Hz it passed through.
    ASSERT_TRUE (processor.canUndo());
    processor.undo();
    expectValues (c.start, "after one Undo");
    EXPECT_FALSE (processor.canUndo()) << "the double-click left a second step behind";
    processor.redo();
    expectValues (c.reset, "after Redo");
}

// The slider cases press far from the thumb, such as x = 30 with mix at 0.9, so the first press
// itself can move the value. The last one starts at the default, where any such move must leave no
// history. The function at the end turns each case's name into the test's name.
INSTANTIATE_TEST_SUITE_P (
    PanelAndSliders,
    DoubleClicks,
    ::testing::Values (
        // The low handle is nearer the pointer and jumps to 700 Hz first.
        DoubleClickCase{ "TriggerTrackAwayFromTheHandles",
                         nullptr,
                         { panelLayout::triggerFrequencyToX (700.0f), pressY },
                         { { "triggerLow", 200.0f }, { "triggerHigh", 5000.0f } },
                         { { "triggerLow", 80.0f }, { "triggerHigh", 12000.0f } } },
        DoubleClickCase{ "TriggerTrackOnTheHighHandle",
                         nullptr,
                         { panelLayout::triggerFrequencyToX (5000.0f), pressY },
                         { { "triggerLow", 200.0f }, { "triggerHigh", 5000.0f } },
                         { { "triggerLow", 80.0f }, { "triggerHigh", 12000.0f } } },
        DoubleClickCase{ "ContactDisplay", nullptr, { 400.0f, 300.0f }, { { "contact", 0.3f } }, { { "contact", 0.64f } } },
        DoubleClickCase{ "MixSliderAwayFromItsThumb", "mix", { 30.0f, sliderTrackY }, { { "mix", 0.9f } }, { { "mix", 0.35f } } },
        DoubleClickCase{ "DecaySliderAwayFromItsThumb",
                         "decay",
                         { 240.0f, sliderTrackY },
                         { { "decay", 30.0f } },
                         { { "decay", 420.0f } } },
        DoubleClickCase{ "MixSliderAlreadyAtItsDefault", "mix", { 230.0f, sliderTrackY }, { { "mix", 0.35f } }, { { "mix", 0.35f } } }),
    [] (const ::testing::TestParamInfo<DoubleClickCase>& testInfo) { return std::string (testInfo.param.name); });

TEST (DoubleClickEdit, LeavesEditsOutsideTheClickSequenceAlone)
{
    OpenEditor open;
    auto& processor = open.processor;
    auto& panel = open.panel();
    const auto left = juce::ModifierKeys::leftButtonModifier;
    const juce::Point<float> onTrack{ panelLayout::triggerFrequencyToX (700.0f), pressY };

    auto* low = processor.getParameterById ("triggerLow");
    // Set as a host would, so 200 Hz is the starting point and not a step in the history.
    low->setValueNotifyingHost (low->convertTo0to1 (200.0f));
    // An edit made before the double-click stays a step of its own.
    processor.setParameterValue ("tone", 0.2f);
    panel.mouseDown (mouseEventAt (panel, onTrack, left, 1));
    panel.mouseUp (mouseEventAt (panel, onTrack, {}, 1));
    panel.mouseDown (mouseEventAt (panel, onTrack, left, 2));
    panel.mouseUp (mouseEventAt (panel, onTrack, {}, 2));
    panel.mouseDoubleClick (mouseEventAt (panel, onTrack, left, 2));

    EXPECT_NEAR (processor.getParameterValue ("triggerLow"), 80.0f, 0.01f);
    processor.undo();
    // 200 and not 700: the value from before the first press comes back.
    EXPECT_NEAR (processor.getParameterValue ("triggerLow"), 200.0f, 0.01f);
    EXPECT_NEAR (processor.getParameterValue ("tone"), 0.2f, 1e-6f) << "Undo took back more than the double-click";
    // The tone edit is still there as the next step, so the click sequence was not merged into it.
    ASSERT_TRUE (processor.canUndo());
    processor.undo();
    // The value before the edit is the processor's initial one, so the test only asks that 0.2 is
    // gone.
    EXPECT_NE (processor.getParameterValue ("tone"), 0.2f);
}
