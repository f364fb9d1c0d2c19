// Saved states that carry elements other than "PARAM" which still name a
// parameter: a damaged project file, a hand-edited one, another tool's output
// or a later version's additions. Only the validated "PARAM" children may set
// parameters; everything else is kept and has no effect.

#include "StateTestSupport.h"

#include "ProcessorTestUtilities.h"

#include <cmath>
#include <limits>

using namespace statetest;

namespace
{
    /** A sound where every parameter differs from its default, so that a
        stray child that reached any parameter would show. */
    void makeEveryParameterDistinct (JangleboltProcessor& p)
    {
        // The factory preset comes first, as it would overwrite the single values set after it.
        p.loadFactoryPreset (3);
        p.setParameterValue ("contact", 0.33f);
        p.setParameterValue ("decay", 0.1057202f * 1000.0f);
        p.setParameterValue ("material", 1.0f);
        p.setParameterValue ("mix", 0.62f);
        p.setParameterValue ("output", -3.5f);
        p.setParameterValue ("bypass", 0.0f);
        p.setParameterValue ("autoGain", 1.0f);
    }

    // Has the same id and value properties as a real PARAM, so only the element's type sets it
    // apart.
    juce::ValueTree element (const char* type, const char* id, const juce::var& value)
    {
        juce::ValueTree child (type);
        child.setProperty ("id", id, nullptr);
        child.setProperty ("value", value, nullptr);
        return child;
    }

    // Gives -1 if the tree has no PARAM with this id, as findParam then returns an invalid tree.
    int paramPosition (const juce::ValueTree& tree, const juce::String& id)
    {
        return tree.indexOf (findParam (tree, id));
    }

    // A named change to a saved tree. It works on the tree in place, so callers pass a copy.
    struct StrayCase
    {
        const char* name;
        std::function<void (juce::ValueTree&)> addStrays;
    };

    void PrintTo (const StrayCase& c, std::ostream* os) { *os << c.name; }

    /** Appends one stray child before the root's closing tag. */
    std::function<void (juce::ValueTree&)> strayAtEnd (const char* type, const char* id, juce::var value)
    {
        // Captures by value, since the function runs long after this call has returned. The two
        // pointers are copied as pointers, so they must refer to text that lives on, such as the
        // literals used below.
        return [=] (juce::ValueTree& tree) { tree.appendChild (element (type, id, value), nullptr); };
    }

    const auto nan = std::numeric_limits<double>::quiet_NaN();
    const auto inf = std::numeric_limits<double>::infinity();

    // Covers sliders, choices and switches with values inside the range, outside it and not
    // finite. The values in range matter most: no range check would stop them, so only the
    // element's type can. The lower-case "param" entries show that the type is compared with its
    // case.
    const StrayCase strayCases[] = {
        { "FloatInRange", strayAtEnd ("Extra", "decay", 100.0) },
        { "FloatOutOfRange", strayAtEnd ("Extra", "decay", -1000.0) },
        { "FloatNaN", strayAtEnd ("Extra", "decay", nan) },
        { "FloatNaNAsText", strayAtEnd ("Extra", "decay", "nan") },
        { "ChoiceInRange", strayAtEnd ("Extra", "material", 3.0) },
        { "ChoiceOutOfRange", strayAtEnd ("Extra", "material", 9.0) },
        { "ChoiceInfinite", strayAtEnd ("Extra", "material", inf) },
        { "SwitchInRange", strayAtEnd ("Extra", "bypass", 1.0) },
        { "SwitchOutOfRange", strayAtEnd ("Extra", "bypass", 7.0) },
        { "SwitchNegativeInfinite", strayAtEnd ("Extra", "bypass", -inf) },
        { "LowerCaseParam", strayAtEnd ("param", "output", -1000.0) },
        { "LowerCaseParamInRange", strayAtEnd ("param", "mix", 1.0) },
        { "SeveralBeforeAndAfterTheParam",
          [] (juce::ValueTree& tree)
          {
              // Looked up once, which works because the next two insertions go behind the PARAM
              // and do not move it. If it starts at 0, the order ends up as param, Extra 0.05,
              // PARAM, Extra 0.95, Other, with Last at the very end. Strays thus stand on both
              // sides of the real element, whichever of them a reader would let win.
              const auto position = paramPosition (tree, "contact");
              tree.addChild (element ("Extra", "contact", 0.95), position + 1, nullptr);
              tree.addChild (element ("Other", "contact", nan), position + 2, nullptr);
              tree.addChild (element ("Extra", "contact", 0.05), position, nullptr);
              tree.addChild (element ("param", "contact", 0.5), 0, nullptr);
              tree.appendChild (element ("Last", "contact", 1.0), nullptr);
          } },
        { "OneForEveryParameter",
          [] (juce::ValueTree& tree)
          {
              for (const auto* id : janglebolt::presetParameterIds)
                  tree.appendChild (element ("Extra", id, 1.0e9), nullptr);
          } },
    };

    class StrayStateChild : public ::testing::TestWithParam<StrayCase>
    {
    protected:
        // Uses a new processor for each render, so no audio state carries over, and feeds it the
        // same sine. Two results can then differ only because of the restored state. The restore
        // comes before prepareToPlay, as when a project is opened.
        static std::vector<std::vector<float>> renderAfterRestore (const juce::MemoryBlock& block)
        {
            JangleboltProcessor p;
            restoreState (p, block);
            p.prepareToPlay (48000.0, 512);
            return testutil::render (p, testutil::sine (220.0, 48000.0, 0.5f), 2, 8192);
        }
    };
} // namespace

// Restores the same sound twice, with and without strays, and expects no difference in the
// parameters, both slots and the rendered audio. It then saves the instance that saw the strays
// and checks that this state is accepted again and still contains them.
TEST_P (StrayStateChild, RestoresExactlyAsTheStateWithoutIt)
{
    JangleboltProcessor source;
    makeEveryParameterDistinct (source);
    const auto cleanTree = savedTree (source);

    // A ValueTree is a handle to shared data, so plain assignment would add the strays to the
    // clean tree as well.
    auto strayTree = cleanTree.createCopy();
    GetParam().addStrays (strayTree);

    JangleboltProcessor clean, stray;
    // Both trees take the same route through XML text, so rounding in that conversion cannot cause
    // a difference.
    restoreState (clean, wrapTree (cleanTree));
    restoreState (stray, wrapTree (strayTree));

    // Serves as the sign that the restore was accepted. Without it, two instances that had both
    // refused their state would match at their defaults and the test would pass.
    ASSERT_TRUE (stray.autoGainRestorePending.load()) << "the state was rejected";

    for (const auto* id : janglebolt::presetParameterIds)
    {
        // Compared exactly and in both forms, because a plain value can hide a tiny step in the
        // normalised one.
        EXPECT_EQ (stray.getParameterValue (id), clean.getParameterValue (id)) << id;
        EXPECT_EQ (normalisedValue (stray, id), normalisedValue (clean, id)) << id;
    }

    EXPECT_TRUE (sameSnapshot (Access::slots (stray)[0], Access::slots (clean)[0]));
    EXPECT_TRUE (sameSnapshot (Access::slots (stray)[1], Access::slots (clean)[1]));
    EXPECT_TRUE (renderAfterRestore (wrapTree (strayTree)) == renderAfterRestore (wrapTree (cleanTree)))
        << "the rendered sound differs";

    // The next save is accepted again and still carries the stray children,
    // which a later version may need.
    const auto resaved = saveState (stray);
    JangleboltProcessor reopened;
    restoreState (reopened, resaved);
    ASSERT_TRUE (reopened.autoGainRestorePending.load()) << "the state saved afterwards was rejected";

    for (const auto* id : janglebolt::presetParameterIds)
        EXPECT_EQ (reopened.getParameterValue (id), clean.getParameterValue (id)) << id;

    const auto resavedTree = savedTree (stray);
    // Counts whatever is neither PARAM nor AB. The type comparison respects case, so "param"
    // counts as a stray; the mixed case has five. The same count on the crafted tree gives the
    // expected number.
    int strayChildren = 0;
    for (const auto& child : resavedTree)
        strayChildren += (! child.hasType ("PARAM") && ! child.hasType ("AB")) ? 1 : 0;

    int craftedStrays = 0;
    for (const auto& child : strayTree)
        craftedStrays += (! child.hasType ("PARAM") && ! child.hasType ("AB")) ? 1 : 0;

    EXPECT_EQ (strayChildren, craftedStrays);
}

INSTANTIATE_TEST_SUITE_P (PluginState,
                          StrayStateChild,
                          ::testing::ValuesIn (strayCases),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

TEST (PluginState, AStrayChildDoesNotSurviveIntoTheNextRestore)
{
    JangleboltProcessor source;
    makeEveryParameterDistinct (source);
    auto strayTree = savedTree (source);
    strayTree.appendChild (element ("Extra", "tone", 0.5), nullptr);

    JangleboltProcessor p;
    // The first restore makes the processor keep the stray child; the second must replace what was
    // kept, not add to it.
    restoreState (p, wrapTree (strayTree));
    restoreState (p, saveState (source)); // a state without stray children

    for (const auto& child : savedTree (p))
        EXPECT_TRUE (child.hasType ("PARAM") || child.hasType ("AB")) << child.getType().toString();
}

TEST (PluginState, ANonFiniteValueFromTheHostNeverReachesTheSavedState)
{
    // A host (or a broken automation lane) may hand any float to a parameter.
    JangleboltProcessor p;
    makeEveryParameterDistinct (p);
    p.getParameterById ("decay")->setValueNotifyingHost (std::numeric_limits<float>::quiet_NaN());
    p.getParameterById ("mix")->setValueNotifyingHost (std::numeric_limits<float>::infinity());
    p.selectABSlot (1); // captures the live sound into slot A
    // Comes after the switch, so this value hits the sound that is now live, while the two earlier
    // ones were captured into slot A. Both paths into the saved state are covered.
    p.getParameterById ("contact")->setValueNotifyingHost (std::numeric_limits<float>::quiet_NaN());

    for (const auto value : p.captureSnapshot().values)
        EXPECT_TRUE (std::isfinite (value) && value >= 0.0f && value <= 1.0f);

    for (const auto& slot : Access::slots (p))
        for (const auto value : slot.values)
            EXPECT_TRUE (std::isfinite (value) && value >= 0.0f && value <= 1.0f);

    JangleboltProcessor reopened;
    restoreState (reopened, saveState (p));
    ASSERT_TRUE (reopened.autoGainRestorePending.load()) << "the saved state was rejected";
    // A value that was not finite comes back as the parameter's default, not as the last good
    // value or an end of the range.
    EXPECT_NEAR (normalisedValue (reopened, "decay"), p.getParameterById ("decay")->getDefaultValue(), 1.0e-6f);
    EXPECT_NEAR (normalisedValue (reopened, "contact"), p.getParameterById ("contact")->getDefaultValue(), 1.0e-6f);
}

TEST (PluginState, RandomSoundsReopenExactlyAsSaved)
{
    // Converting a skewed parameter's plain value back can move it by one
    // float step; a reopened project must still match both slots exactly, and
    // switching to an identical slot must not record an undo step.
    juce::Random random (42);

    // The seed is fixed, so a failing trial number leads to the same values on the next run.
    for (int trial = 0; trial < 300; ++trial)
    {
        JangleboltProcessor original;

        for (int i = 0; i < janglebolt::numPresetParameters; ++i)
        {
            const auto* id = janglebolt::presetParameterIds[(size_t) i];
            // setParameterValue takes plain values, so the random position between 0 and 1 is
            // converted first. This sends it through the skewed conversion that the test is about.
            original.setParameterValue (id, original.getParameterById (id)->convertFrom0to1 (random.nextFloat()));
        }

        // Makes both slots equal, so the reopened live sound can be compared with either one.
        original.copyActiveToOtherSlot();

        JangleboltProcessor reopened;
        restoreState (reopened, saveState (original));

        const auto live = reopened.captureSnapshot().values;
        // Exact equality is intended; a tolerance would hide the single float step that this test
        // looks for.
        ASSERT_EQ (live, original.captureSnapshot().values) << "trial " << trial;
        ASSERT_EQ (live, Access::slots (reopened)[0].values) << "trial " << trial;
        ASSERT_EQ (live, Access::slots (reopened)[1].values) << "trial " << trial;

        for (const auto* id : janglebolt::presetParameterIds)
            ASSERT_EQ (reopened.getParameterValue (id), original.getParameterValue (id)) << id << ", trial " << trial;

        // If slot 1 differed from the live sound by even one step, the switch would count as a
        // change and leave something to undo.
        reopened.selectABSlot (1);
        ASSERT_FALSE (reopened.canUndo()) << "trial " << trial;
    }
}
