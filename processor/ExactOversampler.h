#pragma once

#include "processor/HalfBandStages.h"

#include <juce_dsp/juce_dsp.h>

#include <vector>

namespace janglebolt
{

/** The framework's 4x oversampler (two half-band equiripple FIR stages at
    maximum quality, integer latency, four channels), computed to the same bit
    at a fraction of the cost.

    The framework's stages shift their whole history on every sample and
    treat the channels one after another; here the four channels share vector
    lanes and the history moves once per chunk. The arithmetic per channel is
    the framework's, operation for operation, so the output is identical.

    prepare() takes the filters from the framework's own design routine and
    then checks the result against the framework oversampler it is given:
    only when latency and a probe signal agree to the bit does it report
    itself ready. A caller keeps the framework oversampler as the fallback. */
class ExactOversampler
{
public:
    static constexpr int numChannels = laneChannels;
    static constexpr int factor = 4;

    /** Builds the twin of `framework`, which must have been created with four
        channels, factor exponent 2, half-band equiripple FIR filters, maximum
        quality and integer latency, and prepared for maxBlockSize samples.
        Leaves both oversamplers reset. Returns false, and stays unusable,
        when the framework computes anything this class cannot reproduce. */
    bool prepare (juce::dsp::Oversampling<float>& framework, int maxBlockSize, LaneWidth width = LaneWidth::fastestAvailable);

    bool isReady() const noexcept { return ready; }

    /** Clears all filter history, as the framework's reset() does. */
    void reset() noexcept;

    float getLatencyInSamples() const noexcept { return latency; }

    /** Same contract as the framework: four channels of up to maxBlockSize
        samples in, the block at four times the rate out. */
    juce::dsp::AudioBlock<float> processSamplesUp (const juce::dsp::AudioBlock<const float>& input) noexcept;

    /** Downsamples the block last returned by processSamplesUp into `output`. */
    void processSamplesDown (juce::dsp::AudioBlock<float>& output) noexcept;

private:
    void designStages (LaneWidth width);
    bool agreesWith (juce::dsp::Oversampling<float>& framework);

    // Host samples per trip through the stages: keeps the working set small.
    static constexpr int chunkSamples = 64;

    HalfBandUpStage firstUp, secondUp;
    HalfBandDownStage secondDown, firstDown;
    ThiranDelayFrames latencyRounding;
    bool roundsLatency = false;
    float latency = 0.0f;
    bool ready = false;
    int maxSamples = 0;

    juce::AudioBuffer<float> modelRateBlock;
    std::vector<float> hostFrames, middleFrames, modelFrames;
};

} // namespace janglebolt
