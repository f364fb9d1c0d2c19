// Synthesizes the short drums-and-bass loop in examples/ that the main script
// renders: two bars at 120 BPM, 44.1 kHz stereo, 16-bit. Deterministic, so
// the committed file can always be made again bit for bit.

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <iostream>

namespace
{
constexpr double sampleRate = 44100.0;
constexpr double beatsPerMinute = 120.0;
constexpr int stepsPerBar = 16;
constexpr int bars = 2;
constexpr double twoPi = 2.0 * juce::MathConstants<double>::pi;

const double stepSeconds = 60.0 / beatsPerMinute / 4.0;

struct Noise
{
    std::uint32_t state = 0x12345678u;

    double next()
    {
        state = state * 1664525u + 1013904223u;
        return (double) (state >> 8) / (double) (1u << 23) - 1.0;
    }
};

double kick (double t)
{
    // The pitch falls from 158 Hz to 48 Hz; this is its integral.
    const double phase = twoPi * (48.0 * t + 110.0 * (1.0 - std::exp (-t * 28.0)) / 28.0);
    return 0.9 * std::sin (phase) * std::exp (-t * 7.0);
}

double snare (double t, double noise)
{
    return 0.35 * std::sin (twoPi * 190.0 * t) * std::exp (-t * 25.0) + 0.4 * noise * std::exp (-t * 18.0);
}

double hat (double t, double noise)
{
    return 0.12 * noise * std::exp (-t * 90.0);
}

// Bass line in semitones above A1 (55 Hz), one note per step; -1 rests.
const int bassLine[stepsPerBar] = { 0, -1, 0, 12, -1, 0, 3, -1, 5, -1, 5, 7, -1, 3, 0, -1 };
} // namespace

int main (int argc, char** argv)
{
    const juce::String argument = argc == 2 ? juce::String (argv[1]) : juce::String();

    if (argument == "-h" || argument == "--help")
    {
        std::cout << "usage: janglebolt-demo-loop OUTPUT.wav" << std::endl;
        return 0;
    }

    // An option-like word is never taken as a file name to write over.
    if (argc != 2 || argument.isEmpty() || argument.startsWithChar ('-'))
    {
        std::cerr << "usage: janglebolt-demo-loop OUTPUT.wav" << std::endl;
        return 1;
    }

    const int totalSamples = (int) std::lround (bars * stepsPerBar * stepSeconds * sampleRate);
    juce::AudioBuffer<float> buffer (2, totalSamples);
    buffer.clear();

    Noise noise;
    double bassPhase = 0.0;
    double bassFiltered = 0.0;
    double hatHighPass = 0.0;

    for (int i = 0; i < totalSamples; ++i)
    {
        const double time = i / sampleRate;
        const int step = (int) (time / stepSeconds) % stepsPerBar;
        const double inStep = std::fmod (time, stepSeconds);
        const double inBeat = std::fmod (time, stepSeconds * 4.0);
        const int beat = (int) (time / (stepSeconds * 4.0)) % 4;

        const double white = noise.next();
        hatHighPass = 0.6 * hatHighPass + 0.4 * white;
        const double brightNoise = white - hatHighPass;

        double drums = 0.0;
        if (beat == 0 || beat == 2)
            drums += kick (inBeat);
        if (beat == 1 || beat == 3)
            drums += snare (inBeat, white);
        drums += hat (inStep, brightNoise);

        double bass = 0.0;
        if (bassLine[step] >= 0)
        {
            const double frequency = 55.0 * std::pow (2.0, bassLine[step] / 12.0);
            bassPhase = std::fmod (bassPhase + frequency / sampleRate, 1.0);
            const double saw = 2.0 * bassPhase - 1.0;
            const double envelope = std::min (1.0, inStep * 400.0) * std::exp (-inStep * 6.0);
            bassFiltered += (saw - bassFiltered) * 0.08;
            bass = 0.45 * bassFiltered * envelope;
        }

        // A touch of width: the hats lean left, the snare noise right.
        buffer.setSample (0, i, (float) (drums + bass + 0.03 * brightNoise));
        buffer.setSample (1, i, (float) (drums + bass - 0.03 * brightNoise));
    }

    buffer.applyGain (0.8f / std::max (0.001f, buffer.getMagnitude (0, totalSamples)));

    const juce::File output = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    output.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (new juce::FileOutputStream (output), sampleRate, 2, 16, {}, 0));

    if (writer == nullptr || ! writer->writeFromAudioSampleBuffer (buffer, 0, totalSamples))
    {
        std::cerr << "cannot write " << output.getFullPathName() << std::endl;
        return 2;
    }

    return 0;
}
