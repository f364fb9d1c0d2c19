#pragma once

#include "InputAudio.h"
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
    /** Set when a damaged input was rendered as far as it goes (--accept-damaged). */
    juce::String warning;

    /** The summary as an object, for JSON. */
    juce::var toVar() const;
    /** The summary as one line of JSON. */
    juce::String toJson() const;
};

/** Sets one parameter from command-line text in plain units. Choices accept
    an index or a choice name, switches 0/1/on/off. Fails with a message that
    names the ID and its range. */
[[nodiscard]] juce::Result applyParameterSetting (JangleboltProcessor& processor, const ParameterSetting& setting);

/** Opens the input and checks it can be rendered: a damaged input fails
    unless acceptDamaged; either way only the frames it holds
    (audio.heldLength) are rendered. */
[[nodiscard]] juce::Result openRenderInput (const juce::File& input, bool acceptDamaged, InputAudio& audio);

/** Runs the prepared-for-nothing processor over the input file and writes the
    output through a temporary file, so a failure never leaves a partial
    OUTPUT behind. The processor's options must already be applied. */
[[nodiscard]] juce::Result renderFile (const RenderOptions& options,
                                       JangleboltProcessor& processor,
                                       RenderSummary& summary,
                                       const std::function<void (double)>& progress = nullptr);

/** The same, for an input already opened by openRenderInput (whose checks
    read a whole FLAC file), so that it is not opened and checked again. */
[[nodiscard]] juce::Result renderFile (const RenderOptions& options,
                                       InputAudio& input,
                                       JangleboltProcessor& processor,
                                       RenderSummary& summary,
                                       const std::function<void (double)>& progress = nullptr);

} // namespace janglebolt::render
