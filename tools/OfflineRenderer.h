#pragma once

#include "RenderOptions.h"

#include "processor/JangleboltProcessor.h"

#include <functional>

namespace janglebolt::render
{

struct RenderSummary
{
    int latencySamples = 0;
    std::vector<float> inputPeak;
    std::vector<float> outputPeak;
    double autoGainDb = 0.0;
    bool clipped = false;
    double audioSeconds = 0.0;
    double cpuSeconds = 0.0;

    /** The summary as an object, for JSON. */
    juce::var toVar() const;
    /** The summary as one line of JSON. */
    juce::String toJson() const;
};

/** Sets one parameter from command-line text in plain units. Choices accept
    an index or a choice name, switches 0/1/on/off. Fails with a message that
    names the ID and its range. */
[[nodiscard]] juce::Result applyParameterSetting (JangleboltProcessor& processor, const ParameterSetting& setting);

/** Opens the input and checks it can be processed; fills sample rate,
    channels and length. */
[[nodiscard]] juce::Result probeInput (const juce::File& input, double& sampleRate, int& channels, juce::int64& length);

/** Runs the prepared-for-nothing processor over the input file and writes the
    output through a temporary file, so a failure never leaves a partial
    OUTPUT behind. The processor's options must already be applied. */
[[nodiscard]] juce::Result renderFile (const RenderOptions& options,
                                       JangleboltProcessor& processor,
                                       RenderSummary& summary,
                                       const std::function<void (double)>& progress = nullptr);

} // namespace janglebolt::render
