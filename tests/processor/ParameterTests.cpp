/*
 * Checks the processor's parameters from the host's side: their order, texts, ranges, defaults,
 * concrete types and skew. Each test builds a fresh processor, so a value moved in one cannot leak
 * into another. The first test walks the processor's list and the expected table side by side, so
 * position counts as much as content. The later ones look parameters up by ID, then compare what
 * the parameter object says with what getParameterValue returns.
 */
#include "ProcessorTestUtilities.h"

#include <gtest/gtest.h>

namespace
{
// One row of the expected table. Numbers are in plain units, not normalised ones, and toggles
// count as 0 to 1.
struct ExpectedParameter
{
    const char* id;
    const char* name;
    float start;
    float end;
    float defaultValue;
};

// Written out independently of the product's own table, so a change there
// (a renamed ID, a moved default) fails here.
const ExpectedParameter expectedParameters[] = {
    { "contact", "Contact", 0.0f, 1.0f, 0.64f },
    { "tightness", "Tightness", 0.0f, 1.0f, 0.57f },
    { "weight", "Weight", 0.0f, 1.0f, 0.36f },
    { "decay", "Decay", 20.0f, 1800.0f, 420.0f },
    { "sensitivity", "Sensitivity", -18.0f, 24.0f, 0.0f },
    { "tone", "Tone", 0.0f, 1.0f, 0.48f },
    { "triggerLow", "Trigger Low", 30.0f, 18000.0f, 80.0f },
    { "triggerHigh", "Trigger High", 30.0f, 18000.0f, 12000.0f },
    { "material", "Material", 0.0f, 3.0f, 0.0f },
    { "behavior", "Behavior", 0.0f, 2.0f, 0.0f },
    { "mix", "Mix", 0.0f, 1.0f, 0.35f },
    { "output", "Output", -24.0f, 12.0f, 0.0f },
    { "bypass", "Bypass", 0.0f, 1.0f, 0.0f },
    { "autoGain", "Auto Gain", 0.0f, 1.0f, 1.0f },
};
} // namespace

TEST (Parameters, HostSeesFourteenInTableOrderWithNamesRangesAndDefaults)
{
    JangleboltProcessor processor;
    const auto& list = processor.getParameters();
    // Must stop the test on a mismatch: the loop runs to list.size() but indexes a table of
    // fourteen rows, so a longer list would read past its end.
    ASSERT_EQ (list.size(), 14);

    for (int i = 0; i < list.size(); ++i)
    {
        const auto& expected = expectedParameters[i];
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (list[i]);
        ASSERT_NE (parameter, nullptr);
        SCOPED_TRACE (expected.id);

        EXPECT_EQ (parameter->getParameterID(), juce::String (expected.id));
        EXPECT_EQ (parameter->getName (100), juce::String (expected.name));
        EXPECT_EQ (parameter->getVersionHint(), 1);
        EXPECT_TRUE (parameter->isAutomatable());
        EXPECT_FALSE (parameter->isMetaParameter());
        EXPECT_EQ (parameter->getLabel(), juce::String());
        EXPECT_FLOAT_EQ (parameter->getNormalisableRange().start, expected.start);
        EXPECT_FLOAT_EQ (parameter->getNormalisableRange().end, expected.end);
        // Relative above 1 and absolute below it, because float rounding grows with the value: 420
        // allows 0.00042, 12000 allows 0.012, and 0.64 allows 1e-6.
        const float tolerance = 1e-6f * std::max (1.0f, std::abs (expected.defaultValue));
        EXPECT_NEAR (processor.getParameterValue (expected.id), expected.defaultValue, tolerance);
        // getDefaultValue is normalised, so it is converted back to plain units first. The line
        // above checks the live value instead; the two could differ if a constructor moved a
        // parameter off its default.
        EXPECT_NEAR (parameter->convertFrom0to1 (parameter->getDefaultValue()), expected.defaultValue, tolerance);
    }
}

TEST (Parameters, IdsAreCaseSensitive)
{
    JangleboltProcessor processor;
    EXPECT_NE (processor.getParameterById ("triggerLow"), nullptr);
    EXPECT_EQ (processor.getParameterById ("triggerlow"), nullptr);
    EXPECT_EQ (processor.getParameterById ("AutoGain"), nullptr);
}

TEST (Parameters, KindsOfChoiceAndToggleParameters)
{
    JangleboltProcessor processor;
    // The cast gives null both for an unknown ID and for a parameter of another type, so the null
    // checks below cover both.
    auto* material = dynamic_cast<juce::AudioParameterChoice*> (processor.getParameterById ("material"));
    auto* behavior = dynamic_cast<juce::AudioParameterChoice*> (processor.getParameterById ("behavior"));
    ASSERT_NE (material, nullptr);
    ASSERT_NE (behavior, nullptr);
    // Order matters, since the index is the value that is read back: 3 means "Paper". The extra
    // parentheses keep the commas inside the braces from splitting the macro's arguments.
    EXPECT_EQ (material->choices, (juce::StringArray { "Wire", "Sheet Metal", "Wood", "Paper" }));
    EXPECT_EQ (behavior->choices, (juce::StringArray { "Buzz", "Rattle", "Scrape" }));
    EXPECT_EQ (material->getIndex(), 0);
    EXPECT_EQ (behavior->getIndex(), 0);

    auto* bypass = dynamic_cast<juce::AudioParameterBool*> (processor.getParameterById ("bypass"));
    auto* autoGain = dynamic_cast<juce::AudioParameterBool*> (processor.getParameterById ("autoGain"));
    ASSERT_NE (bypass, nullptr);
    ASSERT_NE (autoGain, nullptr);
    EXPECT_FALSE (bypass->get());
    EXPECT_TRUE (autoGain->get());
}

TEST (Parameters, DecaySkewMapsNormalisedPositions)
{
    JangleboltProcessor processor;
    auto* decay = processor.getParameterById ("decay");
    EXPECT_FLOAT_EQ (decay->convertFrom0to1 (0.0f), 20.0f);
    EXPECT_FLOAT_EQ (decay->convertFrom0to1 (1.0f), 1800.0f);
    // A skewed range maps position p to start + length * p^(1/skew). With skew 0.45 the midpoint
    // gives 0.5^2.222, about 0.214, so decay sits near 401 rather than the linear 910.
    EXPECT_NEAR (decay->convertFrom0to1 (0.5f), 20.0 + 1780.0 * std::pow (0.5, 1.0 / 0.45), 1e-3);

    auto* low = processor.getParameterById ("triggerLow");
    // The stronger skew of 0.3 puts the midpoint near 1813, leaving half of the travel for the
    // lowest tenth of the range.
    EXPECT_NEAR (low->convertFrom0to1 (0.5f), 30.0 + 17970.0 * std::pow (0.5, 1.0 / 0.3), 1e-2);
}

TEST (Parameters, LiveValuesFollowTheParameterObjects)
{
    JangleboltProcessor processor;
    testutil::setPlain (processor, "decay", 1000.0f);
    EXPECT_NEAR (processor.getParameterValue ("decay"), 1000.0f, 1e-3f);

    // The stored low edge may exceed the high edge: both share one range.
    testutil::setPlain (processor, "triggerLow", 15000.0f);
    testutil::setPlain (processor, "triggerHigh", 100.0f);
    // The tolerance is wider at 15000 than at 100 because the absolute size of float rounding
    // grows with the value.
    EXPECT_NEAR (processor.getParameterValue ("triggerLow"), 15000.0f, 0.5f);
    EXPECT_NEAR (processor.getParameterValue ("triggerHigh"), 100.0f, 0.01f);

    // Choices read back as their index, toggles as 0 or 1.
    testutil::setPlain (processor, "material", 3.0f);
    EXPECT_EQ (processor.getParameterValue ("material"), 3.0f);
    testutil::setPlain (processor, "bypass", 1.0f);
    EXPECT_EQ (processor.getParameterValue ("bypass"), 1.0f);
    // An unknown ID reads as 0 instead of failing, so a caller cannot tell a misspelt ID from a
    // parameter that stands at 0.
    EXPECT_EQ (processor.getParameterValue ("noSuchParameter"), 0.0f);
}
