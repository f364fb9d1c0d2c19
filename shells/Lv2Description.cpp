/*
 * Edits the text of dsp.ttl by searching for an exact layout, tabs and line ends included.
 * correctLv2Description loads the file, has the scale points rewritten from a new processor's
 * parameters, strips the empty links and writes the result back. A failure before the write
 * returns early and leaves the file as it was. Scale points are matched by position rather than by
 * their old value, so a second run gives the same text.
 */
#include "shells/Lv2Description.h"

#include <cmath>

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace
{
// The framework draws scale points only for discrete parameters with a
// moderate number of steps; the same rule picks the ones to rewrite.
constexpr int frameworkScalePointStepLimit = 1000;

// Turtle reads 2 as an integer but 2.0 as a decimal, so whole values get the suffix.
juce::String turtleDecimal (float value)
{
    if (value == std::round (value))
        return juce::String ((juce::int64)value) + ".0";
    return juce::String (value);
}
} // namespace

juce::Result placeScalePointsAtPlainValues (juce::String& description,
                                            const juce::Array<juce::AudioProcessorParameter*>& parameters)
{
    // Work on a copy, so that a failure partway leaves the caller's text unchanged.
    auto text = description;

    for (auto* parameter : parameters)
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        const auto steps = parameter->getNumSteps();
        // Requiring two steps also keeps steps - 1 from being a zero divisor below.
        if (ranged == nullptr || !parameter->isDiscrete() || steps < 2 || steps >= frameworkScalePointStepLimit)
            continue;

        const auto id = ranged->getParameterID();
        // The newline after the id keeps it from matching a longer id that begins the same way.
        const auto blockStart = text.indexOf ("plug:" + id + "\n");
        const auto blockEnd = blockStart < 0 ? -1 : text.indexOf (blockStart, " .\n\n");
        if (blockEnd < 0)
            return juce::Result::fail ("the LV2 description has no entry for the parameter \"" + id + "\"");

        juce::String block = text.substring (blockStart, blockEnd);
        const juce::String valueKey{ "\t\trdf:value " };
        int searchFrom = 0;
        for (int i = 0; i < steps; ++i)
        {
            const auto valueStart = block.indexOf (searchFrom, valueKey);
            const auto valueEnd = valueStart < 0 ? -1 : block.indexOf (valueStart, " ;\n");
            if (valueEnd < 0)
                return juce::Result::fail ("the LV2 description of \"" + id + "\" has fewer scale points than choices");

            // With four choices this asks for 0, 1/3, 2/3 and 1, which a range of 0 to 3 turns
            // into 0, 1, 2 and 3.
            const auto plain = ranged->convertFrom0to1 ((float)i / (float)(steps - 1));
            const auto replacement = valueKey + turtleDecimal (plain);
            block = block.replaceSection (valueStart, valueEnd - valueStart, replacement);
            // The replacement still begins with valueKey, so the search has to resume after it or
            // it would find the same entry again.
            searchFrom = valueStart + replacement.length();
        }
        if (block.indexOf (searchFrom, valueKey) >= 0)
            return juce::Result::fail ("the LV2 description of \"" + id + "\" has more scale points than choices");

        text = text.replaceSection (blockStart, blockEnd - blockStart, block);
    }

    description = text;
    return juce::Result::ok();
}

juce::String withoutEmptyMakerLinks (const juce::String& description)
{
    return description.replace ("\t\tfoaf:homepage <> ;\n", "").replace ("\t\tfoaf:mbox <> ;\n", "");
}

juce::Result correctLv2Description (const juce::File& pluginLibrary)
{
    const auto dspTtl = pluginLibrary.getSiblingFile ("dsp.ttl");
    if (!dspTtl.existsAsFile())
        return juce::Result::fail ("no LV2 description at " + dspTtl.getFullPathName());

    const std::unique_ptr<juce::AudioProcessor> processor (createPluginFilter());
    auto description = dspTtl.loadFileAsString();
    if (auto result = placeScalePointsAtPlainValues (description, processor->getParameters()); result.failed())
        return result;

    description = withoutEmptyMakerLinks (description);

    // Plain newlines are kept on every platform, since the searches above depend on them.
    if (!dspTtl.replaceWithText (description, false, false, "\n"))
        return juce::Result::fail ("could not write " + dspTtl.getFullPathName());
    return juce::Result::ok();
}
