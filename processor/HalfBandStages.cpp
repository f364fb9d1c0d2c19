#include "HalfBandStages.h"
#include "DoubleLanes.h"
#include "MathsDispatch.h"

#include <algorithm>
#include <cstring>

// The vectors never cross a real call boundary (the helpers are always
// inlined), so GCC's notes about the calling convention of 32-byte vectors in
// baseline code do not apply.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace janglebolt
{
namespace
{
// Float4 is one frame; Float8 is two consecutive frames, so its halves belong to neighbouring time
// steps and not to further channels.
typedef float Float4 __attribute__ ((vector_size (16)));
typedef float Float8 __attribute__ ((vector_size (32)));

// Forced inlining places the shared kernel code inside upWide and downWide, where the avx2 target
// applies to it.
#define JANGLEBOLT_FRAMES_INLINE inline __attribute__ ((always_inline))

/** Frames (time steps of four channels) that one vector of V holds. */
template <typename V>
constexpr int framesPerVector = static_cast<int> (sizeof (V) / sizeof (Float4));

/** Independent output vectors in flight: the sums are chains of dependent
    additions, so several interleaved chains keep the adder busy. */
constexpr int chainsInFlight = 4;

// memcpy makes no demand on alignment. Windows start at any frame, so an eight-lane load often
// begins on an address that is not a multiple of 32 bytes.
template <typename V>
JANGLEBOLT_FRAMES_INLINE V load (const float* source) noexcept
{
    V v;
    std::memcpy (&v, source, sizeof (v));
    return v;
}

template <typename V>
JANGLEBOLT_FRAMES_INLINE void store (float* destination, const V& v) noexcept
{
    std::memcpy (destination, &v, sizeof (v));
}

template <typename V>
JANGLEBOLT_FRAMES_INLINE V splat (float value) noexcept
{
    V v;

    for (int i = 0; i < laneChannels * framesPerVector<V>; ++i)
        v[i] = value;

    return v;
}

/** The framework's convolution for `Chains` vectors of outputs: per channel
    and output, out = 0, then out += (older + newer) * tap, tap by tap from the
    outermost pair inwards. `window` is the first frame of the first output's
    window; `last` is the window length minus one. */
template <typename V, int Chains>
JANGLEBOLT_FRAMES_INLINE void convolve (const float* window, const float* pairTaps, int numPairs, int last, V (&sums)[Chains]) noexcept
{
    // Floats between the windows of neighbouring chains: 4 for Float4, 8 for Float8.
    constexpr int stride = framesPerVector<V> * laneChannels;

    for (auto& sum : sums)
        sum = V {};

    // The order of the pairs is part of the result, because float additions round differently when
    // regrouped. Chains may be interleaved freely, as no sum depends on another.
    for (int j = 0; j < numPairs; ++j)
    {
        const V tap = splat<V> (pairTaps[j]);

        for (int c = 0; c < Chains; ++c)
        {
            const float* w = window + c * stride;
            // For 7 taps the window has 4 frames and last is 3, so the pairs are frames 0 and 3,
            // then 1 and 2. Adding a pair before multiplying uses the symmetry of the taps and
            // must stay in this form to round as the framework does.
            sums[c] = sums[c] + (load<V> (w + j * laneChannels) + load<V> (w + (last - j) * laneChannels)) * tap;
        }
    }
}

/** Writes a vector of even outputs and a vector of odd outputs as alternating frames. */
template <typename V>
JANGLEBOLT_FRAMES_INLINE void storeAlternating (float* output, const V& even, const V& odd) noexcept
{
    // An eight-lane vector holds two outputs of one phase, which have to be pulled apart: the
    // frames leave as even 0, odd 0, even 1, odd 1.
    float evenFrames[laneChannels * framesPerVector<V>];
    float oddFrames[laneChannels * framesPerVector<V>];
    store (evenFrames, even);
    store (oddFrames, odd);

    for (int f = 0; f < framesPerVector<V>; ++f)
    {
        std::memcpy (output + (2 * f) * laneChannels, evenFrames + f * laneChannels, sizeof (Float4));
        std::memcpy (output + (2 * f + 1) * laneChannels, oddFrames + f * laneChannels, sizeof (Float4));
    }
}

struct UpKernelArguments
{
    // Must hold last + numFrames frames, oldest first: output i reads frames i to i + last.
    const float* history;
    const float* pairTaps;
    int numPairs;
    int last;
    float centreTap;
    float* output;
    int numFrames;
};

/** Outputs [first, end) of an up stage in steps of Chains vectors of V. Returns where it stopped. */
template <typename V, int Chains>
JANGLEBOLT_FRAMES_INLINE int upOutputs (const UpKernelArguments& a, int first) noexcept
{
    // Output pairs finished per round: 8 for Float8 with four chains, 4 for Float4 with four, 1
    // for the single chain.
    constexpr int step = framesPerVector<V> * Chains;
    const V centre = splat<V> (a.centreTap);
    const int middle = a.numPairs; // the odd output is the window's frame n + 1
    int i = first;

    for (; i + step <= a.numFrames; i += step)
    {
        const float* window = a.history + i * laneChannels;
        V sums[Chains];
        convolve<V, Chains> (window, a.pairTaps, a.numPairs, a.last, sums);

        for (int c = 0; c < Chains; ++c)
        {
            const int frame = i + c * framesPerVector<V>;
            // Odd outputs meet only the odd taps once zeros are stuffed between the inputs, and of
            // those just the centre tap is not zero. One product is therefore the whole filter.
            const V odd = load<V> (a.history + (frame + middle) * laneChannels) * centre;
            storeAlternating (a.output + 2 * frame * laneChannels, sums[c], odd);
        }
    }

    return i;
}

// Each pass starts where the one before stopped. With 39 frames and eight lanes the first pass
// does 32, the second 4 and the last 3. The single-vector pass has a step of one frame, so nothing
// is left over.
template <typename Wide>
JANGLEBOLT_FRAMES_INLINE void runUp (const UpKernelArguments& a) noexcept
{
    int i = upOutputs<Wide, chainsInFlight> (a, 0);
    i = upOutputs<Float4, chainsInFlight> (a, i);
    upOutputs<Float4, 1> (a, i);
}

struct DownKernelArguments
{
    // The two phases have separate histories of different length: the even one needs last +
    // numFrames frames, the odd one is read just numFrames frames from its start.
    const float* evenHistory;
    const float* oddHistory;
    const float* pairTaps;
    int numPairs;
    int last;
    float centreTap;
    float* output;
    int numFrames;
};

template <typename V, int Chains>
JANGLEBOLT_FRAMES_INLINE int downOutputs (const DownKernelArguments& a, int first) noexcept
{
    constexpr int step = framesPerVector<V> * Chains;
    const V centre = splat<V> (a.centreTap);
    int i = first;

    for (; i + step <= a.numFrames; i += step)
    {
        V sums[Chains];
        convolve<V, Chains> (a.evenHistory + i * laneChannels, a.pairTaps, a.numPairs, a.last, sums);

        for (int c = 0; c < Chains; ++c)
        {
            const int frame = i + c * framesPerVector<V>;
            // No offset is added, because process writes new odd frames oddDelayFrames further
            // back in the buffer; position frame already holds the delayed sample.
            const V odd = load<V> (a.oddHistory + frame * laneChannels);
            // The centre product is added after all pairs, and it is rounded before the addition.
            // Both are needed for equal bits.
            store (a.output + frame * laneChannels, sums[c] + odd * centre);
        }
    }

    return i;
}

// Splits the outputs over the same three passes as runUp.
template <typename Wide>
JANGLEBOLT_FRAMES_INLINE void runDown (const DownKernelArguments& a) noexcept
{
    int i = downOutputs<Wide, chainsInFlight> (a, 0);
    i = downOutputs<Float4, chainsInFlight> (a, i);
    downOutputs<Float4, 1> (a, i);
}

void upBaseline (const UpKernelArguments& a) noexcept { runUp<Float4> (a); }
void downBaseline (const DownKernelArguments& a) noexcept { runDown<Float4> (a); }

// AVX2 without FMA: a fused multiply-add rounds once where the framework rounds
// twice, and the results would no longer be the framework's.
#if JANGLEBOLT_HAS_AVX_LANES
__attribute__ ((target ("avx2"))) void upWide (const UpKernelArguments& a) noexcept { runUp<Float8> (a); }
__attribute__ ((target ("avx2"))) void downWide (const DownKernelArguments& a) noexcept { runDown<Float8> (a); }
#else
// Never chosen without the AVX kernels (processorHasWideLanes is false).
constexpr auto upWide = upBaseline;
constexpr auto downWide = downBaseline;
#endif

/** The taps that multiply pairs of samples (0, 2, ... 2n) and the centre tap (2n + 1). */
void splitTaps (const std::vector<float>& taps, std::vector<float>& pairTaps, float& centreTap, int& windowFrames)
{
    const int length = (int) taps.size();
    // The length must be 4n + 3. For 11 taps n is 2: the pair taps are 0, 2 and 4, the centre tap
    // is 5 and the window has 6 frames. Taps 6, 8 and 10 mirror the pair taps and are not stored.
    const int n = (length - 3) / 4;
    pairTaps.clear();

    for (int j = 0; j <= n; ++j)
        pairTaps.push_back (taps[(size_t) (2 * j)]);

    centreTap = taps[(size_t) (2 * n + 1)];
    windowFrames = 2 * n + 2;
}

void moveTailToFront (std::vector<float>& frames, int keptFrames, int consumedFrames) noexcept
{
    // memmove, because the ranges overlap whenever fewer frames were consumed than are kept:
    // keeping 5 after consuming 2 moves frames 2 to 6 onto 0 to 4.
    std::memmove (frames.data(), frames.data() + consumedFrames * laneChannels, sizeof (float) * (size_t) (keptFrames * laneChannels));
}

bool chooseWide (LaneWidth width) noexcept
{
    return width == LaneWidth::fastestAvailable && processorHasWideLanes();
}
} // namespace

bool processorHasWideLanes() noexcept
{
    return maths::widestLanes() != maths::LaneWidth::sse2;
}

//==============================================================================
void HalfBandUpStage::prepare (const std::vector<float>& taps, int maxFramesPerCall, LaneWidth width)
{
    splitTaps (taps, pairTaps, centreTap, windowFrames);
    filterOrder = (int) taps.size() - 1;
    // At least one, or the loop in process would make no progress.
    chunkFrames = std::max (1, maxFramesPerCall);
    wide = chooseWide (width);
    // Assigning also zeroes the buffer, so preparing again starts from silence.
    history.assign ((size_t) ((windowFrames - 1 + chunkFrames) * laneChannels), 0.0f);
}

void HalfBandUpStage::reset() noexcept
{
    std::fill (history.begin(), history.end(), 0.0f);
}

void HalfBandUpStage::process (const float* input, float* output, int numFrames) noexcept
{
    // The first window begins at the oldest carried frame and ends on the first new one, so one
    // frame less than a window is enough history.
    const int carried = windowFrames - 1;

    for (int done = 0; done < numFrames;)
    {
        const int count = std::min (chunkFrames, numFrames - done);
        float* incoming = history.data() + carried * laneChannels;

        // The framework's stage stores twice the input, which keeps unity gain
        // after the zero stuffing.
        for (int k = 0; k < count * laneChannels; ++k)
            incoming[k] = 2 * input[done * laneChannels + k];

        const UpKernelArguments arguments { history.data(), pairTaps.data(), (int) pairTaps.size(), windowFrames - 1,
                                            centreTap, output + 2 * done * laneChannels, count };
        if (wide)
            upWide (arguments);
        else
            upBaseline (arguments);

        // Has to follow the kernel, which still reads the oldest frames.
        moveTailToFront (history, carried, count);
        done += count;
    }
}

//==============================================================================
void HalfBandDownStage::prepare (const std::vector<float>& taps, int maxOutputFramesPerCall, LaneWidth width)
{
    splitTaps (taps, pairTaps, centreTap, windowFrames);
    filterOrder = (int) taps.size() - 1;
    // pairTaps holds n + 1 taps, so its size is the delay.
    oddDelayFrames = (int) pairTaps.size() - 1 + 1; // n + 1
    chunkFrames = std::max (1, maxOutputFramesPerCall);
    wide = chooseWide (width);
    // Sized by output frames, since each phase receives one frame per output.
    evenHistory.assign ((size_t) ((windowFrames - 1 + chunkFrames) * laneChannels), 0.0f);
    oddHistory.assign ((size_t) ((oddDelayFrames + chunkFrames) * laneChannels), 0.0f);
}

void HalfBandDownStage::reset() noexcept
{
    std::fill (evenHistory.begin(), evenHistory.end(), 0.0f);
    std::fill (oddHistory.begin(), oddHistory.end(), 0.0f);
}

void HalfBandDownStage::process (const float* input, float* output, int numOutputFrames) noexcept
{
    const int carried = windowFrames - 1;

    for (int done = 0; done < numOutputFrames;)
    {
        const int count = std::min (chunkFrames, numOutputFrames - done);
        float* even = evenHistory.data() + carried * laneChannels;
        float* odd = oddHistory.data() + oddDelayFrames * laneChannels;

        for (int i = 0; i < count; ++i)
        {
            // The first frame of each pair goes to the even phase and the second to the odd one,
            // so a call must start on an even frame.
            const float* pair = input + 2 * (done + i) * laneChannels;
            std::memcpy (even + i * laneChannels, pair, sizeof (Float4));
            std::memcpy (odd + i * laneChannels, pair + laneChannels, sizeof (Float4));
        }

        const DownKernelArguments arguments { evenHistory.data(), oddHistory.data(), pairTaps.data(), (int) pairTaps.size(),
                                              windowFrames - 1, centreTap, output + done * laneChannels, count };
        if (wide)
            downWide (arguments);
        else
            downBaseline (arguments);

        // Both histories advance by the same count but keep different lengths; a mix-up would
        // shift one phase against the other.
        moveTailToFront (evenHistory, carried, count);
        moveTailToFront (oddHistory, oddDelayFrames, count);
        done += count;
    }
}

//==============================================================================
void ThiranDelayFrames::prepare (float alphaCoefficient) noexcept
{
    alpha = alphaCoefficient;
    // Old state belongs to the former coefficient, so it is dropped.
    reset();
}

void ThiranDelayFrames::reset() noexcept
{
    std::fill (std::begin (previousInput), std::end (previousInput), 0.0f);
    std::fill (std::begin (previousOutput), std::end (previousOutput), 0.0f);
}

void ThiranDelayFrames::process (float* frames, int numFrames) noexcept
{
    Float4 before = load<Float4> (previousInput);
    Float4 result = load<Float4> (previousOutput);
    const Float4 a = splat<Float4> (alpha);

    for (int i = 0; i < numFrames; ++i)
    {
        const Float4 x = load<Float4> (frames + i * laneChannels);
        // On the right, result is still the previous output and before the previous input. With
        // alpha = -0.2, the input 1, 0, 0 gives -0.2, 0.96, 0.192.
        result = before + a * (x - result);
        before = x;
        store (frames + i * laneChannels, result);
    }

    // Saved so that the next call continues the recursion without a step.
    store (previousInput, before);
    store (previousOutput, result);
}

} // namespace janglebolt
