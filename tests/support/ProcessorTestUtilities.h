#pragma once

#include "processor/JangleboltProcessor.h"

#include <cmath>
#include <functional>
#include <vector>

namespace testutil
{

/** Sets a parameter in plain units, as automation would. */
inline void setPlain (JangleboltProcessor& processor, const char* id, float plainValue)
{
    auto* parameter = processor.getParameterById (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
}

/** Parameters that make the output the aligned dry input exactly. */
inline void makeDryOnly (JangleboltProcessor& processor)
{
    setPlain (processor, "mix", 0.0f);
    setPlain (processor, "autoGain", 0.0f);
    setPlain (processor, "output", 0.0f);
}

inline void applyLayout (JangleboltProcessor& processor, int channels)
{
    const auto set = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    processor.setBusesLayout (layout);
}

/** A signal generator: sample index and channel to value. */
using Signal = std::function<float (int sample, int channel)>;

inline Signal sine (double frequency, double sampleRate, float amplitude)
{
    return [=] (int sample, int channel) {
        return amplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * frequency * sample / sampleRate + 0.3 * channel);
    };
}

inline Signal silence()
{
    return [] (int, int) { return 0.0f; };
}

/** Runs the processor over `length` samples of a signal in host blocks of the
    given sizes (cycled) and returns the output, one vector per channel. */
inline std::vector<std::vector<float>> render (JangleboltProcessor& processor,
                                               const Signal& signal,
                                               int channels,
                                               int length,
                                               const std::vector<int>& blockSizes = { 512 },
                                               bool bypassed = false,
                                               int startSample = 0)
{
    std::vector<std::vector<float>> output ((size_t) channels, std::vector<float> ((size_t) length));
    juce::MidiBuffer midi;
    int position = 0;
    size_t blockIndex = 0;

    while (position < length)
    {
        const int blockLength = std::min (blockSizes[blockIndex++ % blockSizes.size()], length - position);
        juce::AudioBuffer<float> buffer (channels, blockLength);

        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < blockLength; ++i)
                buffer.setSample (ch, i, signal (startSample + position + i, ch));

        if (bypassed)
            processor.processBlockBypassed (buffer, midi);
        else
            processor.processBlock (buffer, midi);

        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < blockLength; ++i)
                output[(size_t) ch][(size_t) (position + i)] = buffer.getSample (ch, i);

        position += blockLength;
    }

    return output;
}

} // namespace testutil
