/*
 * Renders generated signals through the processor and compares the samples and the published
 * meters with values worked out from the input. A signal is a function of sample number and
 * channel, so a test can ask for the input at any position and expect it at the output one latency
 * later. Most tests set parameters, prepare the processor, read its latency and then render; a
 * second render on the same processor continues from the state the first one left. The
 * parameterized part at the end repeats one stress test over several sample rates and block sizes.
 */
#include "ProcessorTestUtilities.h"

#include <gtest/gtest.h>

#include <random>

using namespace testutil;

namespace
{
constexpr double rate = 48000.0;

// Compares the half-open range from..to, so both renders must hold at least `to` samples. An empty
// range gives 0.
float maxAbsDifference (const std::vector<float>& a, const std::vector<float>& b, size_t from, size_t to)
{
    float worst = 0.0f;
    for (size_t i = from; i < to; ++i)
        worst = std::max (worst, std::abs (a[i] - b[i]));
    return worst;
}

/** The first sample where two renders differ, or -1 when they are identical. */
long firstDifference (const std::vector<float>& a, const std::vector<float>& b)
{
    // Renders of 3 and 5 samples give 3. Leaving here also keeps std::mismatch, which is bounded
    // only by a, from reading past the end of b.
    if (a.size() != b.size())
        return (long) std::min (a.size(), b.size());
    const auto where = std::mismatch (a.begin(), a.end(), b.begin());
    return where.first == a.end() ? -1L : (long) (where.first - a.begin());
}

Signal noise (unsigned seed, float amplitude)
{
    // Deterministic per (sample, channel), so two renders see the same input.
    return [=] (int sample, int channel) {
        // A new generator for each call keeps the signal free of state, so samples can be asked
        // for in any order and more than once. With seed 7, sample 5 of channel 1 is seeded with 7
        // + 10 + 1 = 18, and channel 0 with 17.
        std::minstd_rand generator (seed + (unsigned) sample * 2u + (unsigned) channel);
        // Neighbouring seeds start this kind of generator in closely related states, so the first
        // two values are dropped.
        generator.discard (2);
        // Scales the generator's range to roughly -amplitude to +amplitude.
        return amplitude * (2.0f * (float) generator() / (float) std::minstd_rand::max() - 1.0f);
    };
}
} // namespace

TEST (BlockProcessing, DryOnlyIsTheInputDelayedByTheLatencyBitForBit)
{
    // The sizes cover single samples, a length that does not divide 4000, and two blocks longer
    // than the 256 samples prepared below.
    for (int blockSize : { 1, 7, 512, 1000 })
    {
        JangleboltProcessor processor;
        makeDryOnly (processor);
        processor.prepareToPlay (rate, 256);
        const int latency = processor.getLatencySamples();
        const auto input = noise (7, 0.9f);
        const auto out = render (processor, input, 2, 4000, { blockSize });

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 4000; ++i)
            {
                // The delay starts out empty, so the first `latency` samples are zero and input
                // sample 0 appears at index `latency`. The comparison is exact: even a rounding
                // error on the dry path fails.
                const float expected = i < latency ? 0.0f : input (i - latency, ch);
                ASSERT_EQ (out[(size_t) ch][(size_t) i], expected) << "block " << blockSize << " ch " << ch << " i " << i;
            }
    }
}

TEST (BlockProcessing, MixZeroWithAutoGainOnStillGivesTheDelayedInput)
{
    JangleboltProcessor processor;
    makeDryOnly (processor);
    // Comes after makeDryOnly so that this value is the one in force.
    setPlain (processor, "autoGain", 1.0f);
    processor.prepareToPlay (rate, 512);
    const int latency = processor.getLatencySamples();
    const auto input = sine (440.0, rate, 0.5f);
    const auto out = render (processor, input, 2, 9600);
    for (int i = latency; i < 9600; ++i)
        ASSERT_EQ (out[0][(size_t) i], input (i - latency, 0));
    // The gain must be exactly 0 dB, not merely small, or the samples above could not match bit
    // for bit.
    EXPECT_EQ (processor.autoGainDb.load(), 0.0f);
}

TEST (BlockProcessing, ContactZeroGivesASilentTextureForAnyInput)
{
    // From a moderate level up to 16, the level at which InputBeyondSixteenIsClampedOnTheDryPath
    // sees the input limited.
    for (float amplitude : { 0.5f, 1.0f, 16.0f })
    {
        JangleboltProcessor processor;
        setPlain (processor, "contact", 0.0f);
        // With mix at 1 and auto gain off, the output is the texture alone, so any nonzero sample
        // must come from it.
        setPlain (processor, "mix", 1.0f);
        setPlain (processor, "autoGain", 0.0f);
        setPlain (processor, "sensitivity", 24.0f);
        processor.prepareToPlay (rate, 512);
        const auto out = render (processor, sine (150.0, rate, amplitude), 2, 24000);
        for (const auto& channel : out)
            for (float y : channel)
                ASSERT_EQ (y, 0.0f) << amplitude;
        EXPECT_EQ (processor.contactLevel.load(), 0.0f);
    }
}

TEST (BlockProcessing, SilenceInGivesSilenceOutOnceSettled)
{
    JangleboltProcessor processor;
    setPlain (processor, "contact", 1.0f);
    processor.prepareToPlay (rate, 512);
    // Half a second of loud signal gets the texture going; only the silence that follows is
    // judged.
    render (processor, sine (120.0, rate, 0.8f), 2, 24000);
    const auto out = render (processor, silence(), 2, 5 * 48000);
    float tailPeak = 0.0f;
    // Only the last 4800 samples, a tenth of a second, count for the level, which leaves the
    // texture 4.9 seconds to die away.
    for (const auto& channel : out)
        for (size_t i = channel.size() - 4800; i < channel.size(); ++i)
            tailPeak = std::max (tailPeak, std::abs (channel[i]));
    EXPECT_LT (tailPeak, 1.0e-6f);
    // Subnormals are looked for in the whole silent render, since a decay passes through tiny
    // values on its way to zero. Arithmetic on them can be very slow on some processors.
    for (const auto& channel : out)
        for (float y : channel)
            ASSERT_NE (std::fpclassify (y), FP_SUBNORMAL);
}

TEST (BlockProcessing, NonFiniteInputBecomesSilenceOnBothPaths)
{
    JangleboltProcessor processor;
    makeDryOnly (processor);
    processor.prepareToPlay (rate, 128);
    const int latency = processor.getLatencySamples();
    // Sample 300 lies inside the third block of 128 (256 to 383), so the bad value is at neither a
    // block's start nor its end.
    const int poisoned = 300;
    const auto input = [=] (int sample, int channel) -> float {
        if (sample == poisoned)
            return channel == 0 ? std::numeric_limits<float>::quiet_NaN() : std::numeric_limits<float>::infinity();
        return 0.25f;
    };
    const auto out = render (processor, input, 2, 2000, { 128 });
    // Only the bad sample itself is replaced: it leaves as 0 after the latency, and the next one
    // is 0.25 again.
    EXPECT_EQ (out[0][(size_t) (poisoned + latency)], 0.0f);
    EXPECT_EQ (out[1][(size_t) (poisoned + latency)], 0.0f);
    EXPECT_EQ (out[0][(size_t) (poisoned + latency + 1)], 0.25f);

    // With the texture in the blend the poison must not spread either.
    JangleboltProcessor wet;
    setPlain (wet, "contact", 1.0f);
    setPlain (wet, "mix", 1.0f);
    wet.prepareToPlay (rate, 128);
    // A NaN that enters a recursive filter stays in its state, so every later sample is checked
    // rather than just the ones near the bad input.
    const auto wetOut = render (wet, input, 2, 9600, { 128 });
    for (const auto& channel : wetOut)
        for (float y : channel)
            ASSERT_TRUE (std::isfinite (y));
}

TEST (BlockProcessing, ClipFlagIsSetAtExactlyFullScale)
{
    // The threshold is inclusive and applies to the magnitude: 1.0 and -1.0 set the flag, 0.999
    // does not.
    for (const auto& [level, clips] : { std::pair { 1.0f, true }, std::pair { 0.999f, false }, std::pair { -1.0f, true } })
    {
        JangleboltProcessor processor;
        makeDryOnly (processor);
        processor.prepareToPlay (rate, 64);
        // The init capture copies the level because C++17 does not let a lambda capture a
        // structured binding directly. The single spike leaves at 10 + latency, so the render has
        // to be longer than that.
        const auto input = [level = level] (int sample, int) { return sample == 10 ? level : 0.0f; };
        render (processor, input, 2, 512, { 64 });
        EXPECT_EQ (processor.outputClipped.load(), clips) << level;
    }
}

TEST (BlockProcessing, InputBeyondSixteenIsClampedOnTheDryPath)
{
    JangleboltProcessor processor;
    makeDryOnly (processor);
    processor.prepareToPlay (rate, 64);
    const int latency = processor.getLatencySamples();
    const auto out = render (processor, [] (int, int) { return -40.0f; }, 2, 256, { 64 });
    // A few samples past the latency, so this reads delayed input and not the zeros the delay
    // starts with.
    EXPECT_EQ (out[0][(size_t) latency + 5], -16.0f);
    // The meter holds a magnitude and sees the limited input: 16, neither 40 nor -16.
    EXPECT_FLOAT_EQ (processor.inputPeak[0].load(), 16.0f);
}

TEST (BlockProcessing, InvertedTriggerEdgesSoundLikeTheOrderedPair)
{
    JangleboltProcessor inverted, ordered;
    setPlain (inverted, "triggerLow", 15000.0f);
    setPlain (inverted, "triggerHigh", 100.0f);
    setPlain (ordered, "triggerLow", 100.0f);
    setPlain (ordered, "triggerHigh", 15000.0f);

    for (auto* processor : { &inverted, &ordered })
    {
        setPlain (*processor, "contact", 0.9f);
        setPlain (*processor, "mix", 1.0f);
        setPlain (*processor, "autoGain", 0.0f);
        processor->prepareToPlay (rate, 512);
        // Let the smoothing of the edges settle in silence.
        render (*processor, silence(), 2, 48000);
    }

    // Noise has energy across the whole trigger range, so a band placed differently in one
    // processor would show in the output.
    const auto input = noise (3, 0.7f);
    const auto a = render (inverted, input, 2, 24000);
    const auto b = render (ordered, input, 2, 24000);
    float peak = 0.0f;
    for (float y : b[0])
        peak = std::max (peak, std::abs (y));
    // Two silent renders would match as well, so the reference has to be audible before the
    // comparison means anything.
    ASSERT_GT (peak, 1.0e-3f);
    EXPECT_LT (maxAbsDifference (a[0], b[0], 0, 24000), 1.0e-5f);
    EXPECT_LT (maxAbsDifference (a[1], b[1], 0, 24000), 1.0e-5f);
}

TEST (BlockProcessing, SurfaceHistoryTicksOncePerMillisecond)
{
    // 176 model samples at 44.1 kHz and 192 at 48 kHz: 44 and 48 host samples.
    for (const auto& [sampleRate, hostSamplesPerTick] : { std::pair { 44100.0, 44 }, std::pair { 48000.0, 48 } })
    {
        JangleboltProcessor processor;
        processor.prepareToPlay (sampleRate, 512);
        const auto input = sine (300.0, sampleRate, 0.8f);

        // One host sample short of a tick: 43 * 4 = 172 of 176 model samples at 44.1 kHz, or 47 *
        // 4 = 188 of 192 at 48 kHz.
        render (processor, input, 2, hostSamplesPerTick - 1);
        EXPECT_EQ (processor.surfaceHistory[0].load(), 0.0f) << sampleRate;

        // The last argument is the signal position to start from, so this one sample continues the
        // sine where the previous render stopped. It completes the first tick, which fills entry 0
        // and leaves entry 1 untouched.
        render (processor, input, 2, 1, { 1 }, false, hostSamplesPerTick - 1);
        EXPECT_NE (processor.surfaceHistory[0].load(), 0.0f) << sampleRate;
        EXPECT_EQ (processor.surfaceHistory[1].load(), 0.0f) << sampleRate;

        // 129 more ticks wrap the ring around to entry 1.
        render (processor, input, 2, hostSamplesPerTick * 128, { 512 }, false, hostSamplesPerTick);
        // Entry 0 was filled by the first tick, so entry 127 is written by the 127th of the 128
        // ticks just rendered.
        EXPECT_NE (processor.surfaceHistory[127].load(), 0.0f);
    }
}

TEST (BlockProcessing, BypassReachesTheAlignedDryInputWithin12msAndMetersKeepMoving)
{
    // Bypass can come from the plug-in's own parameter or from the host; both have to end at the
    // same signal.
    for (bool hostBypass : { false, true })
    {
        JangleboltProcessor processor;
        setPlain (processor, "contact", 1.0f);
        setPlain (processor, "mix", 1.0f);
        // Full mix and -12 dB keep the normal output far from the dry input, so a bypass that did
        // nothing would fail.
        setPlain (processor, "output", -12.0f);
        processor.prepareToPlay (rate, 256);
        const int latency = processor.getLatencySamples();
        const auto input = sine (180.0, rate, 0.6f);
        render (processor, input, 2, 9600);

        if (! hostBypass)
            setPlain (processor, "bypass", 1.0f);

        const float contactBefore = processor.contactLevel.load();
        const auto out = render (processor, input, 2, 9600, { 256 }, hostBypass, 9600);
        // 0.012 * 48000 = 576 samples, plus one so that the comparison starts after the
        // transition's last sample.
        const int settled = (int) (0.012 * rate) + 1;
        // This render starts at signal position 9600, so its first samples still come from input
        // the delay took in during the previous render.
        for (int i = settled; i < 9600; ++i)
            ASSERT_EQ (out[0][(size_t) i], input (9600 + i - latency, 0)) << "host bypass " << hostBypass << " i " << i;

        // The contact level has to keep changing, which shows that the texture is still computed
        // while bypassed.
        EXPECT_GT (processor.contactLevel.load(), 0.0f);
        EXPECT_NE (processor.contactLevel.load(), contactBefore);
        // The dry sine peaks at 0.6, but at -12 dB it would reach only about 0.15. A reading above
        // 0.5 therefore means the meter follows the bypassed signal, without the output gain.
        EXPECT_GT (processor.outputPeak[0].load(), 0.5f);
    }
}

TEST (BlockProcessing, ListenOutputsTheTriggerBandWhateverMixAndOutput)
{
    std::vector<std::vector<float>> results;
    // The two settings are opposite in mix and 36 dB apart in output level, so any influence of
    // either would be far above the tolerance.
    for (const auto& [mix, output] : { std::pair { 0.0f, -24.0f }, std::pair { 1.0f, 12.0f } })
    {
        JangleboltProcessor processor;
        setPlain (processor, "mix", mix);
        setPlain (processor, "output", output);
        setPlain (processor, "triggerLow", 500.0f);
        setPlain (processor, "triggerHigh", 2000.0f);
        processor.prepareToPlay (rate, 256);
        // Listening is a flag on the processor rather than a parameter, so it is set directly and
        // not through setPlain.
        processor.listenActive = true;
        results.push_back (render (processor, noise (11, 0.5f), 2, 4800)[0]);
    }

    // Leaves out the same 577 samples as the bypass test, so that a transition at the start does
    // not count.
    const size_t settled = (size_t) (0.012 * rate) + 1;
    EXPECT_LT (maxAbsDifference (results[0], results[1], settled, 4800), 1.0e-6f);

    float peak = 0.0f;
    for (size_t i = settled; i < 4800; ++i)
        peak = std::max (peak, std::abs (results[0][i]));
    // Guards against both renders agreeing only because they are silent.
    EXPECT_GT (peak, 0.01f);
}

TEST (BlockProcessing, BypassWinsOverListen)
{
    JangleboltProcessor processor;
    setPlain (processor, "bypass", 1.0f);
    processor.prepareToPlay (rate, 256);
    processor.listenActive = true;
    const int latency = processor.getLatencySamples();
    const auto input = sine (700.0, rate, 0.3f);
    const auto out = render (processor, input, 2, 2400);
    // The first 1000 samples, about 21 ms, are skipped so that only the settled output is
    // compared.
    for (int i = 1000; i < 2400; ++i)
        ASSERT_EQ (out[1][(size_t) i], input (i - latency, 1));
}

TEST (BlockProcessing, MonoWritesChannelZeroAndMirrorsTheMeters)
{
    JangleboltProcessor processor;
    applyLayout (processor, 1);
    setPlain (processor, "contact", 1.0f);
    processor.prepareToPlay (rate, 256);
    render (processor, sine (200.0, rate, 0.7f), 1, 9600);
    // A 200 Hz sine reaches its peak magnitude every 120 samples at 48 kHz, so the meter has
    // little time to fall from 0.7 before the next peak.
    EXPECT_GT (processor.inputPeak[0].load(), 0.6f);
    EXPECT_EQ (processor.inputPeak[1].load(), processor.inputPeak[0].load());
    EXPECT_EQ (processor.outputPeak[1].load(), processor.outputPeak[0].load());
    EXPECT_GT (processor.contactLevel.load(), 0.0f);
}

// A mono input drives the second voice exactly like the first, so the
// processor runs one; a stereo block later must find the second voice where
// it would have been. Both sides get one input on every channel: a stereo
// processor then computes the mono one's output on each channel. Texture
// only (mix 1, no auto gain), since a dry line that has only carried one
// channel has no past for the second.
TEST (BlockProcessing, MonoSoundsAsAStereoPairFedTheSameSignalAlsoAfterASwitchToTwoChannels)
{
    struct Case
    {
        const char* name;
        float contact;
        int material, behavior;
    };
    // A negative contact marks a case that keeps the processor's defaults; its material and
    // behavior are then not applied.
    const Case cases[] = { { "default", -1.0f, 0, 0 }, { "chaotic sheet metal scrape", 1.0f, 1, 2 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        JangleboltProcessor mono, stereo;
        applyLayout (mono, 1);
        applyLayout (stereo, 2);
        for (auto* processor : { &mono, &stereo })
        {
            setPlain (*processor, "mix", 1.0f);
            setPlain (*processor, "autoGain", 0.0f);
            if (c.contact >= 0.0f)
            {
                setPlain (*processor, "contact", c.contact);
                setPlain (*processor, "material", (float) c.material);
                setPlain (*processor, "behavior", (float) c.behavior);
            }
            processor->prepareToPlay (rate, 512);
        }

        const auto input = noise (7u, 0.6f);
        // noise() differs between channels, so the channel argument is dropped and channel 0 is
        // used for both sides.
        const Signal sameOnEveryChannel = [&] (int sample, int) { return input (sample, 0); };
        const auto monoOutput = render (mono, sameOnEveryChannel, 1, 24000);
        const auto stereoOutput = render (stereo, sameOnEveryChannel, 2, 24000);
        ASSERT_EQ (firstDifference (monoOutput[0], stereoOutput[0]), -1L);
        EXPECT_EQ (mono.contactLevel.load(), stereo.contactLevel.load());
        // Equal levels would also result from two idle processors, so the level must be above zero
        // as well.
        EXPECT_GT (mono.contactLevel.load(), 0.0f);

        // The mono processor now gets two channels (a host that changes the
        // layout without preparing again): its second voice takes over from
        // where the first one is, as the stereo one's is.
        const auto monoThenStereo = render (mono, sameOnEveryChannel, 2, 4800, { 512 }, false, 24000);
        // Both processors continue at position 24000, so the one that ran in stereo all along is
        // the reference for the one that has just switched.
        const auto stereoOnwards = render (stereo, sameOnEveryChannel, 2, 4800, { 512 }, false, 24000);
        EXPECT_EQ (firstDifference (monoThenStereo[0], stereoOnwards[0]), -1L);
        EXPECT_EQ (firstDifference (monoThenStereo[1], stereoOnwards[1]), -1L);
    }
}

TEST (BlockProcessing, ExtraChannelsAreClearedAndAnEmptyBlockKeepsTheMeters)
{
    JangleboltProcessor processor;
    processor.prepareToPlay (rate, 256);
    render (processor, sine (200.0, rate, 0.7f), 2, 4800);
    const float inputMeter = processor.inputPeak[0].load();
    const float outputMeter = processor.outputPeak[0].load();

    juce::MidiBuffer midi;
    // A block without samples covers no time, so the meters must neither fall nor be reset to an
    // empty block's peak of 0.
    juce::AudioBuffer<float> empty (2, 0);
    processor.processBlock (empty, midi);
    EXPECT_EQ (processor.inputPeak[0].load(), inputMeter);
    EXPECT_EQ (processor.outputPeak[0].load(), outputMeter);

    // All four channels start at 0.5, so a zero in channels 2 and 3 can only come from the
    // processor clearing them.
    juce::AudioBuffer<float> wide (4, 64);
    for (int ch = 0; ch < 4; ++ch)
        for (int i = 0; i < 64; ++i)
            wide.setSample (ch, i, 0.5f);
    processor.processBlock (wide, midi);
    EXPECT_EQ (wide.getMagnitude (2, 0, 64), 0.0f);
    EXPECT_EQ (wide.getMagnitude (3, 0, 64), 0.0f);
}

TEST (BlockProcessing, MetersFallBy240msPerBlockLength)
{
    JangleboltProcessor processor;
    makeDryOnly (processor);
    processor.prepareToPlay (rate, 480);
    // The peak sits on the first sample of the block and still reads 0.8 at its end, so a block's
    // own peak is not reduced within that block.
    render (processor, [] (int sample, int) { return sample == 0 ? 0.8f : 0.0f; }, 2, 480, { 480 });
    ASSERT_FLOAT_EQ (processor.inputPeak[0].load(), 0.8f);
    render (processor, silence(), 2, 480, { 480 });
    // The fall is exponential with a time constant of 0.24 * 48000 = 11520 samples. One silent
    // block of 480 gives 0.8 * exp(-480 / 11520), about 0.767.
    const double expected = 0.8 * std::exp (-480.0 / (rate * 0.24));
    EXPECT_FLOAT_EQ (processor.inputPeak[0].load(), (float) expected);
}

TEST (BlockProcessing, BlocksLargerThanPreparedAreChunked)
{
    JangleboltProcessor processor;
    makeDryOnly (processor);
    // Blocks of 1000 against 16 prepared samples do not divide evenly: 62 pieces of 16 leave a
    // last one of 8. A sample lost or repeated at any seam would break the exact comparison below.
    processor.prepareToPlay (rate, 16);
    const int latency = processor.getLatencySamples();
    const auto input = noise (5, 0.5f);
    const auto out = render (processor, input, 2, 3000, { 1000 });
    for (int i = latency; i < 3000; ++i)
        ASSERT_EQ (out[1][(size_t) i], input (i - latency, 1));
}

//==============================================================================
struct RobustnessCase
{
    double sampleRate;
    std::vector<int> blockSizes;
};

// GoogleTest finds this by argument-dependent lookup and uses it to describe the parameter in its
// messages; it has to stay in the namespace of RobustnessCase to be found.
void PrintTo (const RobustnessCase& c, std::ostream* os)
{
    *os << c.sampleRate << " Hz, blocks";
    for (int size : c.blockSizes)
        *os << " " << size;
}

class ProcessorRobustness : public ::testing::TestWithParam<RobustnessCase>
{
};

TEST_P (ProcessorRobustness, ExtremeSettingsStayFiniteAndBoundedForEveryMaterialAndBehaviour)
{
    const auto& testCase = GetParam();
    // Each of the 12 combinations gets a new processor, so nothing left ringing by one reaches the
    // next.
    for (int material = 0; material < 4; ++material)
        for (int behavior = 0; behavior < 3; ++behavior)
        {
            JangleboltProcessor processor;
            setPlain (processor, "contact", 1.0f);
            setPlain (processor, "tightness", 1.0f);
            setPlain (processor, "weight", 0.0f);
            setPlain (processor, "sensitivity", 24.0f);
            setPlain (processor, "decay", 1800.0f);
            setPlain (processor, "mix", 1.0f);
            setPlain (processor, "material", (float) material);
            setPlain (processor, "behavior", (float) behavior);
            // The prepared size stays at 512 whatever the case uses, so the 2048 and 4096 blocks
            // also exercise the path for oversized blocks.
            processor.prepareToPlay (testCase.sampleRate, 512);

            // A tenth of a second at each rate: 800 samples at 8 kHz and 19200 at 192 kHz.
            const int length = (int) (testCase.sampleRate * 0.1);
            const auto out = render (processor, sine (90.0, testCase.sampleRate, 1.0f), 2, length, testCase.blockSizes);
            // The limit of 20 catches feedback that grows out of control while its values are
            // still finite.
            for (const auto& channel : out)
                for (float y : channel)
                    ASSERT_TRUE (std::isfinite (y) && std::abs (y) < 20.0f)
                        << "rate " << testCase.sampleRate << " material " << material << " behavior " << behavior;
        }
}

INSTANTIATE_TEST_SUITE_P (RatesAndBlockSizes,
                          ProcessorRobustness,
                          ::testing::Values (RobustnessCase { 22050.0, { 512 } },
                                             RobustnessCase { 44100.0, { 1 } },
                                             RobustnessCase { 44100.0, { 7 } },
                                             RobustnessCase { 48000.0, { 64 } },
                                             RobustnessCase { 48000.0, { 4096 } },
                                             RobustnessCase { 96000.0, { 3, 511, 64, 1, 2048, 17 } },
                                             RobustnessCase { 192000.0, { 512 } },
                                             RobustnessCase { 8000.0, { 100 } }),
                          [] (const auto& testInfo) {
                              // Test names may hold only letters, digits and underscores, so the
                              // cast to int avoids the decimal point std::to_string gives a
                              // double. The block sizes keep names unique where a rate occurs
                              // twice, as in 44100Hz_1 and 44100Hz_7.
                              std::string name = std::to_string ((int) testInfo.param.sampleRate) + "Hz";
                              for (int size : testInfo.param.blockSizes)
                                  name += "_" + std::to_string (size);
                              return name;
                          });
