/*
 * Exercises the processor's shell rather than its sound: the fixed answers a host asks for, the
 * bus layouts it accepts, and what preparing and processing do to published state. Tests that
 * process audio follow the host's order of layout, prepareToPlay, then blocks, and one breaks that
 * order on purpose. Results are read from the atomics and buffers that the processor leaves
 * behind.
 */
#include "ProcessorTestUtilities.h"

#include <gtest/gtest.h>

using testutil::applyLayout;

TEST (ProcessorFrame, HostFacingAnswers)
{
    JangleboltProcessor processor;
    EXPECT_EQ (processor.getName(), juce::String ("Janglebolt"));
    EXPECT_DOUBLE_EQ (processor.getTailLengthSeconds(), 2.5);
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (processor.getProgramName (0), juce::String ("Default"));
    // Index 3 lies outside the single program, and the request must leave the current program at
    // 0.
    processor.setCurrentProgram (3);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    // Compares pointers: the host's bypass control has to be the very parameter found under
    // "bypass", not a second one with the same meaning.
    EXPECT_EQ (processor.getBypassParameter(), processor.getParameterById ("bypass"));
    EXPECT_FALSE (processor.supportsDoublePrecisionProcessing());

    // These two stop the test on failure because the bus pointers for index 0 are dereferenced
    // right below.
    ASSERT_EQ (processor.getBusCount (true), 1);
    ASSERT_EQ (processor.getBusCount (false), 1);
    EXPECT_EQ (processor.getBus (true, 0)->getName(), juce::String ("Input"));
    EXPECT_EQ (processor.getBus (false, 0)->getName(), juce::String ("Output"));
    EXPECT_EQ (processor.getMainBusNumInputChannels(), 2);
    EXPECT_EQ (processor.getMainBusNumOutputChannels(), 2);
}

TEST (ProcessorFrame, AcceptsOnlyMatchingMonoOrStereo)
{
    struct Case
    {
        juce::AudioChannelSet input, output;
        bool accepted;
    };
    // Equal input and output are not enough: 5.1 and disabled buses match each other and are still
    // refused.
    const Case cases[] = {
        { juce::AudioChannelSet::mono(), juce::AudioChannelSet::mono(), true },
        { juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo(), true },
        { juce::AudioChannelSet::stereo(), juce::AudioChannelSet::mono(), false },
        { juce::AudioChannelSet::mono(), juce::AudioChannelSet::stereo(), false },
        { juce::AudioChannelSet::create5point1(), juce::AudioChannelSet::create5point1(), false },
        { juce::AudioChannelSet::disabled(), juce::AudioChannelSet::disabled(), false },
    };

    JangleboltProcessor processor;
    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.input);
        layout.outputBuses.add (c.output);
        EXPECT_EQ (processor.checkBusesLayoutSupported (layout), c.accepted)
            << c.input.getDescription() << " -> " << c.output.getDescription();
    }
}

TEST (ProcessorFrame, PrepareReportsTheOversamplersRoundedLatency)
{
    // Four channels and two doubling stages, so 4x oversampling, with maximum quality and
    // whole-sample latency switched on. The processor's reported latency has to match this set-up,
    // so a change of its filter type or stage count must be mirrored here.
    juce::dsp::Oversampling<float> reference (4, 2, juce::dsp::Oversampling<float>::filterHalfBandFIREquiripple, true, true);
    reference.initProcessing (512);
    const int expected = juce::roundToInt (reference.getLatencyInSamples());
    // Guards the comparison below: with an expected value of 0, a processor that never reported
    // its latency would pass.
    ASSERT_GT (expected, 0);

    // One expected value serves all three rates because the filters' delay is a fixed number of
    // samples.
    for (double rate : { 44100.0, 48000.0, 96000.0 })
    {
        JangleboltProcessor processor;
        processor.prepareToPlay (rate, 512);
        EXPECT_EQ (processor.getLatencySamples(), expected) << rate;
    }
}

TEST (ProcessorFrame, PrepareEnforcesAMinimumChunkOf32)
{
    JangleboltProcessor processor;
    processor.prepareToPlay (48000.0, 16);
    // A host block of 16 is raised to 32, while 700 below is kept as it is, neither capped nor
    // rounded to a power of two.
    EXPECT_EQ (processor.getMaxBlockSize(), 32);
    processor.prepareToPlay (48000.0, 700);
    EXPECT_EQ (processor.getMaxBlockSize(), 700);
}

TEST (ProcessorFrame, PrepareClearsListenClipAndHistoryButNotTheMeters)
{
    JangleboltProcessor processor;
    processor.prepareToPlay (48000.0, 256);
    // An amplitude of 1.5 exceeds full scale, which sets the clip flag and lifts the input meter
    // above 1. The assertions that follow prove there is something to clear before the second
    // prepareToPlay.
    testutil::render (processor, testutil::sine (200.0, 48000.0, 1.5f), 2, 4800);
    ASSERT_TRUE (processor.outputClipped.load());
    const bool anyHistory = std::any_of (processor.surfaceHistory.begin(), processor.surfaceHistory.end(),
                                         [] (const auto& entry) { return entry.load() != 0.0f; });
    ASSERT_TRUE (anyHistory);
    const float meterBefore = processor.inputPeak[0].load();
    ASSERT_GT (meterBefore, 1.0f);

    processor.listenActive = true;
    processor.prepareToPlay (48000.0, 256);

    EXPECT_FALSE (processor.listenActive.load());
    EXPECT_FALSE (processor.outputClipped.load());
    for (const auto& entry : processor.surfaceHistory)
        EXPECT_EQ (entry.load(), 0.0f);
    // Exact equality shows that preparing again neither resets the meter nor lets it decay.
    EXPECT_EQ (processor.inputPeak[0].load(), meterBefore);
}

TEST (ProcessorFrame, BlocksBeforePrepareOrWithoutChannelsAreLeftAlone)
{
    JangleboltProcessor processor;
    juce::MidiBuffer midi;
    juce::AudioBuffer<float> buffer (2, 64);
    for (int i = 0; i < 64; ++i)
    {
        buffer.setSample (0, i, 0.25f);
        // NaN in the second channel would reveal any clean-up of the input: an unprepared
        // processor must not even replace bad samples.
        buffer.setSample (1, i, std::numeric_limits<float>::quiet_NaN());
    }

    processor.processBlock (buffer, midi);
    processor.processBlockBypassed (buffer, midi);
    EXPECT_EQ (buffer.getSample (0, 10), 0.25f);
    EXPECT_TRUE (std::isnan (buffer.getSample (1, 10)));
    EXPECT_EQ (processor.inputPeak[0].load(), 0.0f);

    processor.prepareToPlay (48000.0, 64);
    // Now the processor is prepared, so the missing channels are the sole reason for the block to
    // be skipped.
    juce::AudioBuffer<float> empty (0, 64);
    processor.processBlock (empty, midi);
    EXPECT_EQ (processor.inputPeak[0].load(), 0.0f);
}

TEST (ProcessorFrame, MidiPassedWithABlockIsLeftUnchanged)
{
    JangleboltProcessor processor;
    processor.prepareToPlay (48000.0, 64);
    juce::MidiBuffer midi;
    // The processor says it does not accept MIDI, yet the host owns this buffer, so the event has
    // to survive the call.
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.5f), 3);
    juce::AudioBuffer<float> buffer (2, 64);
    buffer.clear();
    processor.processBlock (buffer, midi);
    EXPECT_EQ (midi.getNumEvents(), 1);
}

TEST (ProcessorFrame, MonoLayoutIsPreparedAndProcessed)
{
    JangleboltProcessor processor;
    // The layout comes before prepareToPlay, which prepares for the channel count in force at that
    // moment.
    applyLayout (processor, 1);
    EXPECT_EQ (processor.getMainBusNumInputChannels(), 1);
    processor.prepareToPlay (44100.0, 128);
    const auto out = testutil::render (processor, testutil::sine (220.0, 44100.0, 0.5f), 1, 4410);
    EXPECT_TRUE (std::all_of (out[0].begin(), out[0].end(), [] (float y) { return std::isfinite (y); }));
}
