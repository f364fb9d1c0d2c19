#pragma once

// Runs the command-line renderer as a separate process and reads and writes
// the audio files it works on.

#include "ToolProcess.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <cstdlib>

namespace rendertool
{
using tooltest::ToolRun;

inline ToolRun runTool (const juce::StringArray& arguments)
{
    return tooltest::runProgram (JANGLEBOLT_RENDER_TOOL, arguments);
}

/** The renderer under a deadline: a read that never ends shows as the exit
    status of timeout (124, or 137 once killed), not as a test that never ends. */
inline ToolRun runToolWithin (int seconds, const juce::StringArray& arguments)
{
    juce::StringArray command { "--kill-after=5", juce::String (seconds), JANGLEBOLT_RENDER_TOOL };
    command.addArray (arguments);
    return tooltest::runProgram ("/usr/bin/timeout", command);
}

inline void writeWav (const juce::File& file, const juce::AudioBuffer<float>& buffer, double rate, int bits = 32)
{
    // A FileOutputStream on an existing file starts at its end, so an old file would otherwise
    // keep its bytes in front of the new header.
    file.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (new juce::FileOutputStream (file), rate, (unsigned) buffer.getNumChannels(), bits, {}, 0));
    ASSERT_NE (writer, nullptr);
    ASSERT_TRUE (writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples()));
}

inline juce::AudioBuffer<float> readAudio (const juce::File& file, double* rate = nullptr, int* bits = nullptr)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr)
        return {};
    juce::AudioBuffer<float> buffer ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&buffer, 0, buffer.getNumSamples(), 0, true, true);
    if (rate != nullptr)
        *rate = reader->sampleRate;
    if (bits != nullptr)
        *bits = (int) reader->bitsPerSample;
    return buffer;
}

inline juce::AudioBuffer<float> makeSignal (int channels, int length, double rate)
{
    juce::AudioBuffer<float> buffer (channels, length);
    // The fixed seed repeats the noise on each run, and adding ch to the phase keeps the channels
    // different, so a swap would show.
    juce::Random random (42);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < length; ++i)
            buffer.setSample (ch, i, 0.4f * std::sin (2.0f * juce::MathConstants<float>::pi * 150.0f * (float) i / (float) rate + (float) ch)
                                         + 0.1f * (random.nextFloat() - 0.5f));
    return buffer;
}

} // namespace rendertool
