#include "AllocationCounter.h"
#include "ProcessorTestAccess.h"
#include "ProcessorTestUtilities.h"

#include <gtest/gtest.h>

namespace
{
using Access = JangleboltProcessorTestAccess;

/** Largest difference the resting model may make at the output: its texture
    and band are 0 where the running model's are below 1e-10, and the blend
    can raise that by at most +12 dB auto gain and +12 dB output. */
constexpr float outputTolerance = 2.0e-9f;

constexpr double rate = 48000.0;

/** The same input through a processor that may rest and one that never does. */
class RestingAndRunning
{
public:
    RestingAndRunning (int channels, const std::function<void (JangleboltProcessor&)>& configure = nullptr)
        : channelCount (channels)
    {
        for (auto* processor : { &resting, &running })
        {
            testutil::applyLayout (*processor, channels);
            if (configure != nullptr)
                configure (*processor);
            processor->prepareToPlay (rate, 512);
        }
        Access::neverRest (running);
    }

    /** Runs `length` samples in blocks of the given sizes; returns the largest output difference. */
    float process (const testutil::Signal& signal, int length, std::vector<int> blockSizes = { 512 })
    {
        float largest = 0.0f;
        juce::MidiBuffer midi;

        for (int done = 0, b = 0; done < length; ++b)
        {
            const int blockLength = std::min (blockSizes[(size_t) b % blockSizes.size()], length - done);
            juce::AudioBuffer<float> restingBuffer (channelCount, blockLength), runningBuffer (channelCount, blockLength);

            for (int ch = 0; ch < channelCount; ++ch)
                for (int i = 0; i < blockLength; ++i)
                    restingBuffer.setSample (ch, i, signal (position + done + i, ch));
            runningBuffer.makeCopyOf (restingBuffer);

            resting.processBlock (restingBuffer, midi);
            running.processBlock (runningBuffer, midi);
            restedAtAll = restedAtAll || Access::isResting (resting);

            for (int ch = 0; ch < channelCount; ++ch)
                for (int i = 0; i < blockLength; ++i)
                    largest = std::max (largest, std::abs (restingBuffer.getSample (ch, i) - runningBuffer.getSample (ch, i)));

            largest = std::max (largest, publishedDifference());

            // The dry path and auto gain never rest: the same to the bit.
            EXPECT_EQ (resting.autoGainDb.load(), running.autoGainDb.load());
            EXPECT_EQ (resting.inputPeak[0].load(), running.inputPeak[0].load());
            done += blockLength;
        }

        position += length;
        return largest;
    }

    /** The meters, levels and surface history the editor reads. */
    float publishedDifference() const
    {
        float largest = 0.0f;
        const auto compare = [&largest] (const std::atomic<float>& a, const std::atomic<float>& b) {
            largest = std::max (largest, std::abs (a.load() - b.load()));
        };

        for (size_t k = 0; k < 2; ++k)
        {
            compare (resting.inputPeak[k], running.inputPeak[k]);
            compare (resting.outputPeak[k], running.outputPeak[k]);
        }
        compare (resting.contactLevel, running.contactLevel);
        compare (resting.triggerLevel, running.triggerLevel);
        compare (resting.objectPosition, running.objectPosition);
        compare (resting.autoGainDb, running.autoGainDb);
        for (size_t i = 0; i < JangleboltProcessor::surfaceHistorySize; ++i)
            compare (resting.surfaceHistory[i], running.surfaceHistory[i]);
        return largest;
    }

    JangleboltProcessor resting, running;
    int channelCount;
    int position = 0;
    bool restedAtAll = false;
};

testutil::Signal burst (float amplitude)
{
    return [amplitude] (int i, int ch) {
        return amplitude * (float) (std::sin (2.0 * juce::MathConstants<double>::pi * 140.0 * i / rate + ch)
                                    + 0.4 * std::sin (2.0 * juce::MathConstants<double>::pi * 2900.0 * i / rate));
    };
}

struct SoundCase
{
    const char* name;
    int channels;
    std::vector<std::pair<const char*, float>> settings;
};

void PrintTo (const SoundCase& sound, std::ostream* stream) { *stream << sound.name; }

class RestThroughSilence : public ::testing::TestWithParam<SoundCase>
{
};
} // namespace

TEST_P (RestThroughSilence, LongSilenceThenBurstSoundsAsTheRunningModelWithinTheThreshold)
{
    const auto& sound = GetParam();
    RestingAndRunning pair (sound.channels, [&] (JangleboltProcessor& p) {
        for (const auto& [id, value] : sound.settings)
            testutil::setPlain (p, id, value);
    });

    // Until the first rest the two are the same processor, to the bit.
    EXPECT_EQ (pair.process (burst (0.5f), (int) rate), 0.0f);
    EXPECT_FALSE (pair.restedAtAll);

    const float silence = pair.process (testutil::silence(), (int) (8 * rate));
    EXPECT_TRUE (pair.restedAtAll) << "8 s of silence should be enough to rest";
    EXPECT_TRUE (Access::isResting (pair.resting));
    EXPECT_LE (silence, outputTolerance);

    // The burst wakes the model at once; odd block sizes put the first
    // sample anywhere in a block.
    const float again = pair.process (burst (0.7f), (int) rate, { 333, 512, 1, 64 });
    EXPECT_FALSE (Access::isResting (pair.resting));
    EXPECT_LE (again, outputTolerance);

    // And it rests again after the next silence.
    pair.restedAtAll = false;
    EXPECT_LE (pair.process (testutil::silence(), (int) (8 * rate)), outputTolerance);
    EXPECT_TRUE (pair.restedAtAll);
}

INSTANTIATE_TEST_SUITE_P (Sounds,
                          RestThroughSilence,
                          ::testing::Values (SoundCase { "DefaultStereo", 2, {} },
                                             SoundCase { "DefaultMono", 1, {} },
                                             SoundCase { "PaperScrapeFullMix", 2, { { "material", 3.0f }, { "behavior", 2.0f }, { "mix", 1.0f }, { "contact", 0.9f } } },
                                             SoundCase { "SheetMetalRattleLongDecay", 2, { { "material", 1.0f }, { "behavior", 1.0f }, { "decay", 1800.0f }, { "triggerLow", 30.0f } } },
                                             SoundCase { "WoodLoudOutputNoAutoGain", 2, { { "material", 2.0f }, { "output", 12.0f }, { "autoGain", 0.0f }, { "mix", 0.8f } } },
                                             // Full contact, tight and light: the bouncing is chaotic,
                                             // so any trace left in the objects would grow.
                                             SoundCase { "ChaoticWireRattle", 2, { { "contact", 1.0f }, { "tightness", 1.0f }, { "weight", 0.0f }, { "behavior", 1.0f }, { "mix", 1.0f }, { "sensitivity", 12.0f } } },
                                             SoundCase { "ChaoticSheetScrape", 1, { { "material", 1.0f }, { "contact", 1.0f }, { "tightness", 1.0f }, { "weight", 0.0f }, { "behavior", 2.0f }, { "mix", 1.0f } } }),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

TEST (RestDetection, WakesOnTheFirstSoundingSampleWhereverItFalls)
{
    // A lone click after the rest: if the model woke a sample late, or lost
    // the click, its texture would miss it; the running model hears it.
    for (int offset : { 0, 1, 137, 511 })
    {
        SCOPED_TRACE (offset);
        RestingAndRunning pair (2, [] (JangleboltProcessor& p) {
            testutil::setPlain (p, "mix", 1.0f);
            testutil::setPlain (p, "contact", 1.0f);
        });
        pair.process (burst (0.5f), 24000);
        pair.process (testutil::silence(), (int) (6 * rate));
        ASSERT_TRUE (Access::isResting (pair.resting));

        const int clickAt = pair.position + offset;
        const auto click = [clickAt] (int i, int) { return i == clickAt ? 0.9f : 0.0f; };
        JangleboltProcessor& resting = pair.resting;

        // The block that holds the click: the model runs from that very sample.
        EXPECT_LE (pair.process (click, 512), outputTolerance);
        EXPECT_FALSE (Access::isResting (resting));
        EXPECT_LE (pair.process (testutil::silence(), 256), outputTolerance);
        EXPECT_GT (resting.contactLevel.load(), 1.0e-4f) << "the click reached the model";
        EXPECT_LE (pair.process (testutil::silence(), 4800), outputTolerance);
    }
}

TEST (RestDetection, SilenceOutIsExactlyZeroWithEveryGainApplied)
{
    RestingAndRunning pair (2, [] (JangleboltProcessor& p) {
        testutil::setPlain (p, "output", 12.0f);
        testutil::setPlain (p, "mix", 0.9f);
    });
    pair.process (burst (0.5f), 24000);
    pair.process (testutil::silence(), (int) (6 * rate));
    ASSERT_TRUE (Access::isResting (pair.resting));

    juce::AudioBuffer<float> buffer (2, 512);
    buffer.clear();
    juce::MidiBuffer midi;
    pair.resting.processBlock (buffer, midi);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 512; ++i)
            ASSERT_EQ (buffer.getSample (ch, i), 0.0f);
}

TEST (RestDetection, BypassListenAndParameterMovesCarryOnWhileResting)
{
    RestingAndRunning pair (2);
    pair.process (burst (0.5f), 24000);
    pair.process (testutil::silence(), (int) (6 * rate));
    ASSERT_TRUE (Access::isResting (pair.resting));

    // Bypass switched during the silence, 5 ms before the sound returns: its
    // fade is under way when the model wakes and goes on from there.
    for (auto* p : { &pair.resting, &pair.running })
        testutil::setPlain (*p, "bypass", 1.0f);
    EXPECT_LE (pair.process (testutil::silence(), 240), outputTolerance);
    EXPECT_LE (pair.process (burst (0.5f), 4800, { 100 }), outputTolerance);
    const float bypassedOut = pair.resting.outputPeak[0].load();
    EXPECT_GT (bypassedOut, 0.1f);

    // Listen held during a rest: the output becomes the trigger band as the
    // model wakes, exactly as when it never rested.
    for (auto* p : { &pair.resting, &pair.running })
        testutil::setPlain (*p, "bypass", 0.0f);
    pair.process (testutil::silence(), (int) (6 * rate));
    ASSERT_TRUE (Access::isResting (pair.resting));
    pair.resting.listenActive = true;
    pair.running.listenActive = true;
    EXPECT_LE (pair.process (testutil::silence(), 300), outputTolerance);
    EXPECT_LE (pair.process (burst (0.5f), 9600, { 256 }), outputTolerance);

    // A material change while resting only cross-fades the textures: the
    // resting model carries the fade on and stays at rest.
    pair.resting.listenActive = false;
    pair.running.listenActive = false;
    pair.process (testutil::silence(), (int) (6 * rate));
    ASSERT_TRUE (Access::isResting (pair.resting));
    for (auto* p : { &pair.resting, &pair.running })
        testutil::setPlain (*p, "material", 3.0f);
    EXPECT_LE (pair.process (testutil::silence(), 4800), outputTolerance);
    EXPECT_TRUE (Access::isResting (pair.resting));

    // A move of the contact reshapes the mechanics: the model wakes to smooth
    // it exactly and rests again once it has arrived.
    for (auto* p : { &pair.resting, &pair.running })
        testutil::setPlain (*p, "contact", 0.95f);
    EXPECT_LE (pair.process (testutil::silence(), 512), outputTolerance);
    EXPECT_FALSE (Access::isResting (pair.resting));
    pair.restedAtAll = false;
    EXPECT_LE (pair.process (testutil::silence(), (int) (3 * rate)), outputTolerance);
    EXPECT_TRUE (pair.restedAtAll);
    EXPECT_LE (pair.process (burst (0.6f), (int) rate), outputTolerance);
}

TEST (RestDetection, SignalWithoutDigitalSilenceNeverRests)
{
    // Quiet, but never exactly zero: -150 dBFS noise keeps the model running.
    RestingAndRunning pair (2);
    juce::Random random (5);
    const auto whisper = [&random] (int, int) { return 3.0e-8f * (random.nextFloat() + 0.01f); };
    pair.process (burst (0.5f), 24000);
    EXPECT_EQ (pair.process (whisper, (int) (6 * rate)), 0.0f);
    EXPECT_FALSE (pair.restedAtAll);
}

TEST (RestDetection, RestingAndWakingAllocateNothing)
{
    JangleboltProcessor processor;
    testutil::applyLayout (processor, 2);
    processor.prepareToPlay (rate, 512);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    const auto signal = burst (0.5f);
    bool rested = false, wokeAgain = false;

    for (int block = 0; block < 800; ++block)
    {
        const bool sounding = block < 40 || block >= 700;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 512; ++i)
                buffer.setSample (ch, i, sounding ? signal (block * 512 + i, ch) : 0.0f);

        ScopedAllocationCounter counter;
        processor.processBlock (buffer, midi);
        ASSERT_EQ (counter.getCount(), 0u) << "block " << block;

        rested = rested || Access::isResting (processor);
        wokeAgain = wokeAgain || (rested && block >= 700 && ! Access::isResting (processor));
    }

    EXPECT_TRUE (rested);
    EXPECT_TRUE (wokeAgain);
}
