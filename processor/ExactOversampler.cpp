/*
 * Runs four channels through two 2x up stages and two 2x down stages, and accepts the setup only
 * if another oversampler gives the same bits. prepare designs the filters, compares latencies,
 * sizes the buffers, then runs a probe through both sides and clears them. Audio is handled in
 * chunks: planar channels become interleaved frames, pass through the stages and are spread out
 * again. processSamplesUp leaves its result in modelRateBlock, which the caller may change in
 * place and which processSamplesDown then reads, so the two calls go in pairs, up first.
 */
#include "processor/ExactOversampler.h"

#include <cmath>
#include <cstring>
#if defined (__SSE2__)
 #include <xmmintrin.h>
#endif

namespace janglebolt
{
namespace
{
constexpr int numStages = 2;

/** The framework's filter design call for stage `stage` of a maximum-quality
    half-band FIR oversampler, with its arguments computed as the framework
    computes them (single precision). */
std::vector<float> designStageFilter (int stage, bool upward)
{
    // Stage 0 runs nearest the host rate and gets half the transition width: 0.05 up and 0.06
    // down, against 0.10 and 0.12 for stage 1. Each later stage also gives up 10 dB, so the up
    // filters ask for -90 and then -80 dB.
    const float widthScale = stage == 0 ? 0.5f : 1.0f;
    const float transitionWidth = (upward ? 0.10f : 0.12f) * widthScale;
    const float stopbandDb = (upward ? -90.0f : -75.0f) + 10.0f * (float) stage;

    auto coefficients = juce::dsp::FilterDesign<float>::designFIRLowpassHalfBandEquirippleMethod (transitionWidth, stopbandDb);
    // Refers into the object held by coefficients, so the taps are copied out before that goes out
    // of scope.
    const auto& taps = coefficients->coefficients;
    return std::vector<float> (taps.begin(), taps.end());
}

bool isHalfBandLength (size_t length)
{
    // Accepts 3, 7, 11 and so on. The first test must come first, because length is unsigned and
    // subtracting 3 from a smaller value would wrap around.
    return length >= 3 && (length - 3) % 4 == 0;
}

static_assert (laneChannels == 4, "the transposes below move 4 x 4 blocks");

/** Fills frames from four channel pointers. Four samples of each channel are
    turned into four frames at a time (a 4 x 4 transpose in SSE registers), so
    each value costs a quarter of a load and a store instead of one each;
    elsewhere the plain loop does it all. */
void interleave (const juce::dsp::AudioBlock<const float>& block, int start, int count, float* frames) noexcept
{
    const float* sources[laneChannels];

    for (int ch = 0; ch < laneChannels; ++ch)
        sources[ch] = block.getChannelPointer ((size_t) ch) + start;

    int i = 0;

#if defined (__SSE2__)
    // The index carries on into the scalar loop below, which finishes what is left: a count of 6
    // takes one block of four frames here and two frames there.
    for (; i + 4 <= count; i += 4)
    {
        // Unaligned loads, since start can place the pointers at any sample.
        __m128 row0 = _mm_loadu_ps (sources[0] + i);
        __m128 row1 = _mm_loadu_ps (sources[1] + i);
        __m128 row2 = _mm_loadu_ps (sources[2] + i);
        __m128 row3 = _mm_loadu_ps (sources[3] + i);
        _MM_TRANSPOSE4_PS (row0, row1, row2, row3);
        _mm_storeu_ps (frames + (i + 0) * laneChannels, row0);
        _mm_storeu_ps (frames + (i + 1) * laneChannels, row1);
        _mm_storeu_ps (frames + (i + 2) * laneChannels, row2);
        _mm_storeu_ps (frames + (i + 3) * laneChannels, row3);
    }
#endif

    for (; i < count; ++i)
        for (int ch = 0; ch < laneChannels; ++ch)
            frames[i * laneChannels + ch] = sources[ch][i];
}

// The inverse of interleave. A transpose undoes itself, so the same macro turns four frames back
// into four samples of each channel.
void deinterleave (const float* frames, int count, const juce::dsp::AudioBlock<float>& block, int start) noexcept
{
    float* destinations[laneChannels];

    for (int ch = 0; ch < laneChannels; ++ch)
        destinations[ch] = block.getChannelPointer ((size_t) ch) + start;

    int i = 0;

#if defined (__SSE2__)
    for (; i + 4 <= count; i += 4)
    {
        __m128 row0 = _mm_loadu_ps (frames + (i + 0) * laneChannels);
        __m128 row1 = _mm_loadu_ps (frames + (i + 1) * laneChannels);
        __m128 row2 = _mm_loadu_ps (frames + (i + 2) * laneChannels);
        __m128 row3 = _mm_loadu_ps (frames + (i + 3) * laneChannels);
        _MM_TRANSPOSE4_PS (row0, row1, row2, row3);
        _mm_storeu_ps (destinations[0] + i, row0);
        _mm_storeu_ps (destinations[1] + i, row1);
        _mm_storeu_ps (destinations[2] + i, row2);
        _mm_storeu_ps (destinations[3] + i, row3);
    }
#endif

    for (; i < count; ++i)
        for (int ch = 0; ch < laneChannels; ++ch)
            destinations[ch][i] = frames[i * laneChannels + ch];
}

bool sameBits (const juce::dsp::AudioBlock<float>& a, const juce::dsp::AudioBlock<float>& b)
{
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return false;

    // Comparing bytes is stricter than == for zeros, as 0.0 and -0.0 differ, and it lets NaNs with
    // equal bits match.
    for (size_t ch = 0; ch < a.getNumChannels(); ++ch)
        if (std::memcmp (a.getChannelPointer (ch), b.getChannelPointer (ch), sizeof (float) * a.getNumSamples()) != 0)
            return false;

    return true;
}
} // namespace

bool ExactOversampler::prepare (juce::dsp::Oversampling<float>& framework, int maxBlockSize, LaneWidth width)
{
    ready = false;
    // At least 1, because agreesWith advances by maxSamples and would never finish with a step of
    // zero.
    maxSamples = std::max (1, maxBlockSize);

    if (framework.getOversamplingFactor() != (size_t) factor)
        return false;

    designStages (width);

    // Exact float comparison is intended: designStages repeats the same single-precision
    // arithmetic. Its failure value of -1 is turned away here too.
    if (latency != framework.getLatencyInSamples())
        return false;

    // Must happen before agreesWith, which already runs the process methods. The frame buffers
    // hold one chunk of 64 host samples at 1x, 2x and 4x: 256, 512 and 1024 floats.
    modelRateBlock.setSize (numChannels, factor * maxSamples);
    hostFrames.assign ((size_t) (chunkSamples * laneChannels), 0.0f);
    middleFrames.assign ((size_t) (2 * chunkSamples * laneChannels), 0.0f);
    modelFrames.assign ((size_t) (factor * chunkSamples * laneChannels), 0.0f);

    ready = agreesWith (framework);
    // The probe leaves its tail in the filter histories of both sides, so both are cleared whether
    // or not they agreed.
    framework.reset();
    reset();
    return ready;
}

void ExactOversampler::designStages (LaneWidth width)
{
    float uncompensated = 0.0f;
    float order = 1.0f;
    bool designed = true;

    for (int stage = 0; stage < numStages; ++stage)
    {
        const auto up = designStageFilter (stage, true);
        const auto down = designStageFilter (stage, false);
        designed = designed && isHalfBandLength (up.size()) && isHalfBandLength (down.size());
        if (! designed)
            break;

        // Frames per call of each stage for one chunk of host samples.
        const int rateBefore = stage == 0 ? 1 : 2;
        // Up stages count input frames and down stages output frames. Both are the lower rate of
        // the pair, so one size serves both: 64 for stage 0 and 128 for stage 1.
        auto& upStage = stage == 0 ? firstUp : secondUp;
        auto& downStage = stage == 0 ? firstDown : secondDown;
        upStage.prepare (up, rateBefore * chunkSamples, width);
        downStage.prepare (down, rateBefore * chunkSamples, width);

        // Doubled before use, because a filter's delay of half its order is counted at the stage's
        // higher rate. Orders of 22 up and 18 down in stage 0 add 40 * 0.5 / 2 = 10 host samples.
        order *= 2.0f;
        uncompensated += (float) (up.size() - 1 + down.size() - 1) * 0.5f / order;
    }

    if (! designed)
    {
        latency = -1.0f;
        return;
    }

    // The framework rounds its latency up to whole samples with a first-order
    // Thiran allpass of at least 0.618 samples (below that its phase is poor).
    float fractionalDelay = 1.0f - (uncompensated - std::floor (uncompensated));
    // A whole-number latency gives exactly 1 here and needs no rounding. Otherwise 10.25 gives
    // 0.75 and a total of 11, while 10.75 gives 0.25, which is too short, so it becomes 1.25 and
    // the total 12.
    if (fractionalDelay == 1.0f)
        fractionalDelay = 0.0f;
    else if (fractionalDelay < 0.618f)
        fractionalDelay += 1.0f;

    roundsLatency = fractionalDelay > 0.0f;
    latency = uncompensated + fractionalDelay;

    if (roundsLatency)
    {
        // A whole part above zero would be a plain delay in front of the
        // allpass; from 0.618 to 1.618 samples the allpass does it all.
        if (! (fractionalDelay >= 0.618f && fractionalDelay < 1.618f))
            latency = -1.0f;

        // A delay of 0.75 gives a coefficient of about 0.143, and one of 1.25 gives about -0.111.
        latencyRounding.prepare ((1.0f - fractionalDelay) / (1.0f + fractionalDelay));
    }
}

bool ExactOversampler::agreesWith (juce::dsp::Oversampling<float>& framework)
{
    // Impulses at different places per channel, then loud noise: every tap of
    // every filter and the latency rounding show up in the output.
    constexpr int probeLength = 320;
    juce::AudioBuffer<float> probe (numChannels, probeLength);
    // The fixed seed makes every run probe with the same numbers.
    juce::Random random (0x4a616e67);

    // The impulses sit at samples 3, 14, 25 and 36, so swapped channels would show. Noise between
    // -2 and 2 starts at 120.
    for (int ch = 0; ch < numChannels; ++ch)
        for (int i = 0; i < probeLength; ++i)
            probe.setSample (ch, i, i == 3 + 11 * ch ? 1.0f : (i >= 120 ? 4.0f * (random.nextFloat() - 0.5f) : 0.0f));

    juce::AudioBuffer<float> frameworkOutput (numChannels, maxSamples), ownOutput (numChannels, maxSamples);

    // Neither side is reset between blocks, so history carried across block edges is compared as
    // well. With maxSamples at 128 the blocks are 128, 128 and 64.
    for (int start = 0; start < probeLength; start += maxSamples)
    {
        const int count = std::min (maxSamples, probeLength - start);
        juce::dsp::AudioBlock<const float> input (probe.getArrayOfReadPointers(), (size_t) numChannels, (size_t) start, (size_t) count);

        auto frameworkUp = framework.processSamplesUp (input);
        auto ownUp = processSamplesUp (input);
        if (! sameBits (frameworkUp, ownUp))
            return false;

        // The voices replace the upsampled signal; give both down paths the
        // same fresh numbers so that they are checked on their own.
        for (size_t ch = 0; ch < (size_t) numChannels; ++ch)
            for (size_t i = 0; i < frameworkUp.getNumSamples(); ++i)
            {
                const float value = 2.0f * (random.nextFloat() - 0.5f);
                frameworkUp.setSample ((int) ch, (int) i, value);
                // ownUp is a view of modelRateBlock, so this writes straight into what
                // processSamplesDown reads.
                ownUp.setSample ((int) ch, (int) i, value);
            }

        auto frameworkDown = juce::dsp::AudioBlock<float> (frameworkOutput).getSubBlock (0, (size_t) count);
        auto ownDown = juce::dsp::AudioBlock<float> (ownOutput).getSubBlock (0, (size_t) count);
        framework.processSamplesDown (frameworkDown);
        processSamplesDown (ownDown);
        if (! sameBits (frameworkDown, ownDown))
            return false;
    }

    return true;
}

void ExactOversampler::reset() noexcept
{
    firstUp.reset();
    secondUp.reset();
    secondDown.reset();
    firstDown.reset();
    latencyRounding.reset();
}

juce::dsp::AudioBlock<float> ExactOversampler::processSamplesUp (const juce::dsp::AudioBlock<const float>& input) noexcept
{
    jassert (input.getNumChannels() == (size_t) numChannels && (int) input.getNumSamples() <= maxSamples);
    // The assertion vanishes in release builds. The clamp then still keeps a long block inside
    // modelRateBlock by dropping the excess.
    const int length = std::min ((int) input.getNumSamples(), maxSamples);
    juce::dsp::AudioBlock<float> output (modelRateBlock);

    // The stages keep their history between chunks, so the splits leave no seam: 150 samples run
    // as 64, 64 and 22.
    for (int start = 0; start < length; start += chunkSamples)
    {
        const int count = std::min (chunkSamples, length - start);
        interleave (input, start, count, hostFrames.data());
        firstUp.process (hostFrames.data(), middleFrames.data(), count);
        secondUp.process (middleFrames.data(), modelFrames.data(), 2 * count);
        deinterleave (modelFrames.data(), factor * count, output, factor * start);
    }

    // A view, not a copy: the next call overwrites it.
    return output.getSubBlock (0, (size_t) (factor * length));
}

void ExactOversampler::processSamplesDown (juce::dsp::AudioBlock<float>& output) noexcept
{
    jassert (output.getNumChannels() == (size_t) numChannels && (int) output.getNumSamples() <= maxSamples);
    // The length comes from output, so it should match the preceding up call. A longer one would
    // read samples left from earlier blocks.
    const int length = std::min ((int) output.getNumSamples(), maxSamples);
    const juce::dsp::AudioBlock<const float> modelRate (modelRateBlock);

    for (int start = 0; start < length; start += chunkSamples)
    {
        const int count = std::min (chunkSamples, length - start);
        interleave (modelRate, factor * start, factor * count, modelFrames.data());
        // Counts are output frames: a full chunk goes from 256 frames to 128 here and to 64 in
        // firstDown.
        secondDown.process (modelFrames.data(), middleFrames.data(), 2 * count);
        firstDown.process (middleFrames.data(), hostFrames.data(), count);

        // Works in place at the host rate, after the last filter, since the fraction was computed
        // in host samples.
        if (roundsLatency)
            latencyRounding.process (hostFrames.data(), count);

        deinterleave (hostFrames.data(), count, output, start);
    }
}

} // namespace janglebolt
