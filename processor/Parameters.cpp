/*
 * Holds the fixed facts of the plug-in's parameters and turns them into the framework's parameter
 * objects. createParameterLayout walks parameterTable row by row and picks the object type from
 * the row's kind; continuous rows go through addFloatParameter, which gives skewed ranges their
 * own conversion functions. parameterTable and presetParameterIds are tied to ParameterIndex by
 * position alone, so a change to the order of one has to be made in all three.
 */
#include "processor/Parameters.h"

#include "processor/Maths.h"

namespace janglebolt
{

const std::array<ParameterSpec, numParameters> parameterTable { {
    { "contact", "Contact", ParameterKind::continuous, 0.0f, 1.0f, 1.0f, 0.64f },
    { "tightness", "Tightness", ParameterKind::continuous, 0.0f, 1.0f, 1.0f, 0.57f },
    { "weight", "Weight", ParameterKind::continuous, 0.0f, 1.0f, 1.0f, 0.36f },
    { "decay", "Decay", ParameterKind::continuous, 20.0f, 1800.0f, 0.45f, 420.0f },
    { "sensitivity", "Sensitivity", ParameterKind::continuous, -18.0f, 24.0f, 1.0f, 0.0f },
    { "tone", "Tone", ParameterKind::continuous, 0.0f, 1.0f, 1.0f, 0.48f },
    { "triggerLow", "Trigger Low", ParameterKind::continuous, 30.0f, 18000.0f, 0.3f, 80.0f },
    { "triggerHigh", "Trigger High", ParameterKind::continuous, 30.0f, 18000.0f, 0.3f, 12000.0f },
    { "material", "Material", ParameterKind::choice, 0.0f, 3.0f, 1.0f, 0.0f },
    { "behavior", "Behavior", ParameterKind::choice, 0.0f, 2.0f, 1.0f, 0.0f },
    { "mix", "Mix", ParameterKind::continuous, 0.0f, 1.0f, 1.0f, 0.35f },
    { "output", "Output", ParameterKind::continuous, -24.0f, 12.0f, 1.0f, 0.0f },
    { "bypass", "Bypass", ParameterKind::toggle, 0.0f, 1.0f, 1.0f, 0.0f },
    { "autoGain", "Auto Gain", ParameterKind::toggle, 0.0f, 1.0f, 1.0f, 1.0f },
} };

// The two ids a preset leaves out stand last, so that the first 12 entries are exactly the ones it
// carries.
const std::array<const char*, numParameters> presetParameterIds { {
    "contact", "tightness", "weight", "decay", "sensitivity", "tone", "triggerLow",
    "triggerHigh", "material", "behavior", "mix", "output", "bypass", "autoGain",
} };

// A choice is held as a position in this list, so reordering the names would change what a value
// of 1 selects.
const juce::StringArray& materialChoices()
{
    static const juce::StringArray choices { "Wire", "Sheet Metal", "Wood", "Paper" };
    return choices;
}

const juce::StringArray& behaviorChoices()
{
    static const juce::StringArray choices { "Buzz", "Rattle", "Scrape" };
    return choices;
}

namespace
{
    constexpr int parameterVersion = 1;

    void addFloatParameter (juce::AudioProcessorValueTreeState::ParameterLayout& layout,
                            const char* id,
                            const char* name,
                            float start,
                            float end,
                            float defaultValue,
                            float skew)
    {
        // Interval 0 leaves values unsnapped, and false measures the skew from the start of the
        // range rather than from its middle.
        juce::NormalisableRange<float> range (start, end, 0.0f, skew, false);

        // The framework converts a skewed range with the C library's pow, exp
        // and log, and the plain value the sound reads comes out of that
        // conversion. The same formulas with the deterministic functions give
        // the same value on every computer; the skew stays on the range for
        // everything that reads it.
        if (skew != 1.0f)
        {
            range = juce::NormalisableRange<float> (
                start,
                end,
                [skew] (float rangeStart, float rangeEnd, float proportion)
                {
                    // This is proportion to the power 1 / skew. Zero has no logarithm, so it skips
                    // the formula and yields the range's start. For decay, 0.5 becomes about
                    // 0.214, a value near 401.
                    if (proportion > 0.0f)
                        proportion = maths::exp (maths::log (proportion) / skew);
                    return rangeStart + (rangeEnd - rangeStart) * proportion;
                },
                [skew] (float rangeStart, float rangeEnd, float value)
                {
                    // The clamp keeps a value outside the range from giving pow a negative base or
                    // a proportion above 1.
                    const auto proportion = juce::jlimit (0.0f, 1.0f, (value - rangeStart) / (rangeEnd - rangeStart));
                    return maths::pow (proportion, skew);
                });
            // Conversions go through the two functions above, so this does not apply the skew a
            // second time.
            range.skew = skew;
        }
        layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, parameterVersion },
                                                                 name,
                                                                 range,
                                                                 defaultValue));
    }
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    for (const auto& spec : parameterTable)
    {
        const juce::ParameterID id { spec.id, parameterVersion };

        switch (spec.kind)
        {
            case ParameterKind::continuous:
                addFloatParameter (layout, spec.id, spec.name, spec.start, spec.end, spec.defaultValue, spec.skew);
                break;

            case ParameterKind::choice:
                // Any choice id other than material gets the behavior names, so a third choice
                // parameter needs its own case here.
                layout.add (std::make_unique<juce::AudioParameterChoice> (
                    id,
                    spec.name,
                    juce::String (spec.id) == "material" ? materialChoices() : behaviorChoices(),
                    static_cast<int> (spec.defaultValue)));
                break;

            case ParameterKind::toggle:
                layout.add (std::make_unique<juce::AudioParameterBool> (id, spec.name, spec.defaultValue > 0.5f));
                break;
        }
    }

    return layout;
}

// For example, -6 dB gives 10 to the power -0.3, about 0.501.
float decibelsToOutputGain (float decibels) noexcept
{
    // The framework's decibelsToGain, with the deterministic pow.
    return decibels > -100.0f ? maths::pow (10.0f, decibels * 0.05f) : 0.0f;
}

} // namespace janglebolt
