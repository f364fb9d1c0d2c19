/*
 * Checks that ExactOversampler can stand in for JUCE's own oversampler without changing the
 * output. The first suite feeds both the same blocks, compares the upsampled data bit by bit,
 * overwrites it with shared new values and compares the downsampled result. Two single tests cover
 * latency, the silent state after prepare, and the set-ups that prepare must refuse. The last
 * suite renders through the whole processor twice, once on each path, and compares the samples. In
 * each test the JUCE oversampler must be initialised before it is passed to prepare, which reads
 * its set-up.
 */
#include "ProcessorTestAccess.h"
#include "ProcessorTestUtilities.h"

#include "processor/ExactOversampler.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>

using janglebolt::ExactOversampler;
using janglebolt::LaneWidth;

namespace
{
using FrameworkOversampler = juce::dsp::Oversampling<float>;

std::unique_ptr<FrameworkOversampler> makeFrameworkOversampler (int maxBlockSize)
{
    // Four channels and a factor exponent of 2, so 2^2 = 4 times the rate. The last two flags ask
    // for maximum quality and a whole-sample latency.
    auto oversampler = std::make_unique<FrameworkOversampler> (4, 2, FrameworkOversampler::filterHalfBandFIREquiripple, true, true);
    oversampler->initProcessing ((size_t) maxBlockSize);
    return oversampler;
}

/** Index of the first sample whose bits differ, or -1. Bits, not values:
    a -0 where the framework has +0 is a difference too. */
int firstDifference (const juce::dsp::AudioBlock<float>& a, const juce::dsp::AudioBlock<float>& b, size_t& channel)
{
    // The loop runs on the caller's variable, so after a mismatch it still names the failing
    // channel. Only the size of a is read, so b must be at least as large.
    for (channel = 0; channel < a.getNumChannels(); ++channel)
        for (size_t i = 0; i < a.getNumSamples(); ++i)
        {
            // Two NaNs with the same bits count as equal here, which == would not allow.
            const float x = a.getSample ((int) channel, (int) i), y = b.getSample ((int) channel, (int) i);
            if (std::memcmp (&x, &y, sizeof (float)) != 0)
                return (int) i;
        }

    return -1;
}

using SignalFunction = float (*) (juce::Random&, int sample, int channel);

struct SignalCase
{
    // Becomes part of the generated test name, so it must be unique in the table and hold only
    // letters, digits or underscores.
    const char* name;
    SignalFunction signal;
};

// The sample index runs on across blocks, so Sine and Impulses don't restart at a block edge.
// Impulses differ by channel: channel 0 fires at 5, 102, 199 and channel 1 at 5, 115, 225, so
// mixed-up channels would show. Tiny stays below the smallest normal float, about 1.18e-38.
const SignalCase signalCases[] = {
    { "Random", [] (juce::Random& r, int, int) { return 2.0f * r.nextFloat() - 1.0f; } },
    { "Loud", [] (juce::Random& r, int, int) { return r.nextBool() ? 16.0f : -16.0f; } },
    { "Silent", [] (juce::Random&, int, int) { return 0.0f; } },
    { "Impulses", [] (juce::Random&, int i, int ch) { return i % (97 + 13 * ch) == 5 ? 1.0f : 0.0f; } },
    // Down at the denormal range, where flushing to zero decides the numbers.
    { "Tiny", [] (juce::Random& r, int, int) { return 1.0e-38f * (2.0f * r.nextFloat() - 1.0f); } },
    { "Sine", [] (juce::Random&, int i, int ch) { return 0.9f * (float) std::sin (0.05 * i + ch); } },
};

struct ExactnessCase
{
    SignalCase signal;
    int blockSize;
    LaneWidth width;
    bool flushDenormals;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ExactnessCase.
void PrintTo (const ExactnessCase& c, std::ostream* stream)
{
    *stream << c.signal.name << ", block " << c.blockSize << (c.width == LaneWidth::baseline ? ", SSE2" : ", fastest")
            << (c.flushDenormals ? ", flushing denormals" : "");
}

class ExactOversamplerMatchesFramework : public ::testing::TestWithParam<ExactnessCase>
{
};

std::vector<ExactnessCase> exactnessCases()
{
    std::vector<ExactnessCase> cases;
    // 6 signals, 7 sizes, 2 widths and 2 denormal modes give 168 cases.
    for (const auto& signal : signalCases)
        for (int blockSize : { 1, 7, 32, 64, 65, 100, 512 })
            for (auto width : { LaneWidth::fastestAvailable, LaneWidth::baseline })
                for (bool flush : { true, false })
                    cases.push_back ({ signal, blockSize, width, flush });
    return cases;
}
} // namespace

TEST_P (ExactOversamplerMatchesFramework, UpAndDownToTheBit)
{
    const auto& testCase = GetParam();
    // The optional keeps the flushing mode on until the test ends. An object declared inside the
    // if would restore the old mode at once.
    std::optional<juce::ScopedNoDenormals> flush;
    if (testCase.flushDenormals)
        flush.emplace();

    // Blocks vary in length up to the prepared size, as a host's may.
    const int maxBlock = testCase.blockSize;
    auto framework = makeFrameworkOversampler (maxBlock);
    ExactOversampler exact;
    ASSERT_TRUE (exact.prepare (*framework, maxBlock, testCase.width));

    // Fixed seeds make a failure repeatable, and separate generators keep the block lengths from
    // shifting the signal.
    juce::Random signalRandom (7), lengthRandom (11), textureRandom (13);
    juce::AudioBuffer<float> input (4, maxBlock), frameworkOut (4, maxBlock), exactOut (4, maxBlock);
    int position = 0;

    for (int block = 0; position < 6000; ++block)
    {
        // Every third block gets a random length. nextInt gives 0 to maxBlock - 1, so adding 1
        // rules out an empty block; with maxBlock 1 the length is always 1.
        const int length = block % 3 == 2 ? 1 + lengthRandom.nextInt (maxBlock) : maxBlock;
        for (int ch = 0; ch < 4; ++ch)
            for (int i = 0; i < length; ++i)
                input.setSample (ch, i, testCase.signal.signal (signalRandom, position + i, ch));

        const auto in = juce::dsp::AudioBlock<const float> (input.getArrayOfReadPointers(), 4, 0, (size_t) length);
        auto frameworkUp = framework->processSamplesUp (in);
        auto exactUp = exact.processSamplesUp (in);
        ASSERT_EQ (frameworkUp.getNumSamples(), exactUp.getNumSamples());

        size_t channel = 0;
        const int upDifference = firstDifference (frameworkUp, exactUp, channel);
        ASSERT_EQ (upDifference, -1) << "up, channel " << channel << ", block " << block;

        // What the voices do at the model rate: replace the signal by a new
        // one. Both down paths get the same numbers.
        for (int ch = 0; ch < 4; ++ch)
            for (size_t i = 0; i < frameworkUp.getNumSamples(); ++i)
            {
                // The value is computed once and written to both, so the down paths start from
                // identical input. For example, 0.8 with a random 0.9 gives 0.4 + 0.04 = 0.44.
                const float texture = 0.5f * frameworkUp.getSample (ch, (int) i) + 0.1f * (textureRandom.nextFloat() - 0.5f);
                // These blocks are views of the oversamplers' internal buffers. processSamplesDown
                // takes only a destination and reads its input from there.
                frameworkUp.setSample (ch, (int) i, texture);
                exactUp.setSample (ch, (int) i, texture);
            }

        auto frameworkBlock = juce::dsp::AudioBlock<float> (frameworkOut).getSubBlock (0, (size_t) length);
        auto exactBlock = juce::dsp::AudioBlock<float> (exactOut).getSubBlock (0, (size_t) length);
        framework->processSamplesDown (frameworkBlock);
        exact.processSamplesDown (exactBlock);

        const int downDifference = firstDifference (frameworkBlock, exactBlock, channel);
        ASSERT_EQ (downDifference, -1) << "down, channel " << channel << ", block " << block;
        position += length;
    }
}

INSTANTIATE_TEST_SUITE_P (Signals,
                          ExactOversamplerMatchesFramework,
                          ::testing::ValuesIn (exactnessCases()),
                          [] (const auto& testInfo) {
                              // Gives names such as RandomBlock7Sse2Flushing.
                              const auto& c = testInfo.param;
                              return std::string (c.signal.name) + "Block" + std::to_string (c.blockSize)
                                     + (c.width == LaneWidth::baseline ? "Sse2" : "Fastest")
                                     + (c.flushDenormals ? "Flushing" : "");
                          });

TEST (ExactOversampler, ReportsTheFrameworksLatencyAndResetsBoth)
{
    auto framework = makeFrameworkOversampler (64);
    ExactOversampler exact;
    ASSERT_TRUE (exact.prepare (*framework, 64));
    EXPECT_EQ (exact.getLatencyInSamples(), framework->getLatencyInSamples());

    // The check at prepare time ran signal through the framework's
    // oversampler; both must start again from silence.
    juce::AudioBuffer<float> silence (4, 64);
    // A new AudioBuffer holds undefined samples until it is cleared.
    silence.clear();
    const auto in = juce::dsp::AudioBlock<const float> (silence.getArrayOfReadPointers(), 4, 0, 64);
    const auto frameworkUp = framework->processSamplesUp (in);
    const auto exactUp = exact.processSamplesUp (in);
    for (int ch = 0; ch < 4; ++ch)
        for (size_t i = 0; i < frameworkUp.getNumSamples(); ++i)
        {
            // With zero input, anything non-zero would be a filter tail left over from prepare.
            ASSERT_EQ (frameworkUp.getSample (ch, (int) i), 0.0f);
            ASSERT_EQ (exactUp.getSample (ch, (int) i), 0.0f);
        }
}

TEST (ExactOversampler, DeclinesOversamplersItCannotReproduce)
{
    struct Other
    {
        const char* name;
        size_t factorExponent;
        FrameworkOversampler::FilterType type;
        bool maximumQuality;
    };

    // Each entry departs from the accepted set-up in one property only, so a refusal points to
    // that property.
    for (const auto& other : { Other { "polyphase IIR", 2, FrameworkOversampler::filterHalfBandPolyphaseIIR, true },
                               Other { "FIR at normal quality", 2, FrameworkOversampler::filterHalfBandFIREquiripple, false },
                               Other { "2x FIR", 1, FrameworkOversampler::filterHalfBandFIREquiripple, true } })
    {
        FrameworkOversampler framework (4, other.factorExponent, other.type, other.maximumQuality, true);
        framework.initProcessing (64);
        // A new object for each entry, so isReady can't reflect an earlier one.
        ExactOversampler exact;
        EXPECT_FALSE (exact.prepare (framework, 64)) << other.name;
        EXPECT_FALSE (exact.isReady()) << other.name;
    }
}

namespace
{
struct RateCase
{
    double sampleRate;
    int channels;
    // Must not be empty, since the test name uses the first element.
    std::vector<int> blockSizes;
};

void PrintTo (const RateCase& c, std::ostream* os)
{
    *os << c.sampleRate << " Hz, " << (c.channels == 1 ? "mono" : "stereo") << ", blocks";
    for (int size : c.blockSizes)
        *os << " " << size;
}

class ProcessorWithExactOversampler : public ::testing::TestWithParam<RateCase>
{
};
} // namespace

TEST_P (ProcessorWithExactOversampler, SoundsExactlyLikeTheFrameworkPath)
{
    const auto& testCase = GetParam();
    // The 3100 Hz part switches on and off every 4500 samples, so even the shortest render, 11025
    // samples at 22050 Hz, contains both edges.
    const auto signal = [&] (int i, int ch) {
        const double t = i / testCase.sampleRate;
        return (float) (0.6 * std::sin (2.0 * juce::MathConstants<double>::pi * 180.0 * t + ch)
                        + 0.3 * std::sin (2.0 * juce::MathConstants<double>::pi * 3100.0 * t) * (i % 9000 < 4500 ? 1.0 : 0.0));
    };

    // Indexed by path, channel and sample; path 0 is the exact oversampler, path 1 JUCE's.
    std::vector<std::vector<float>> outputs[2];
    for (int path = 0; path < 2; ++path)
    {
        JangleboltProcessor processor;
        testutil::applyLayout (processor, testCase.channels);
        testutil::setPlain (processor, "contact", 0.9f);
        testutil::setPlain (processor, "material", 1.0f);
        processor.prepareToPlay (testCase.sampleRate, 512);
        // Checked before the switch on both passes. Without it, a processor that had fallen back
        // to JUCE's oversampler would be compared with itself and pass.
        ASSERT_TRUE (JangleboltProcessorTestAccess::usesExactOversampler (processor));
        if (path == 1)
            JangleboltProcessorTestAccess::useFrameworkOversampler (processor);
        outputs[path] = testutil::render (processor, signal, testCase.channels, (int) (testCase.sampleRate * 0.5), testCase.blockSizes);
    }

    // Compares values, not bits, so here +0 and -0 are equal.
    for (int ch = 0; ch < testCase.channels; ++ch)
        for (size_t i = 0; i < outputs[0][(size_t) ch].size(); ++i)
            ASSERT_EQ (outputs[0][(size_t) ch][i], outputs[1][(size_t) ch][i]) << "channel " << ch << " sample " << i;
}

INSTANTIATE_TEST_SUITE_P (Rates,
                          ProcessorWithExactOversampler,
                          ::testing::Values (RateCase { 44100.0, 2, { 512 } },
                                             RateCase { 48000.0, 2, { 512, 100, 1 } },
                                             RateCase { 48000.0, 1, { 1000 } },
                                             RateCase { 88200.0, 2, { 333 } },
                                             RateCase { 96000.0, 2, { 512 } },
                                             RateCase { 192000.0, 1, { 64 } },
                                             RateCase { 22050.0, 2, { 17 } }),
                          [] (const auto& testInfo) {
                              // Only the first block size enters the name, so two cases with the
                              // same rate, layout and first size would clash.
                              return std::to_string ((int) testInfo.param.sampleRate) + "Hz"
                                     + (testInfo.param.channels == 1 ? "Mono" : "Stereo") + "Block"
                                     + std::to_string (testInfo.param.blockSizes.front());
                          });
