#pragma once

#include <vector>

namespace janglebolt
{

/*  The pieces of a 2x half-band FIR oversampler for four channels at once.

    Samples travel as frames: four floats, one per channel, side by side, so
    that one vector instruction serves all four channels. Every channel sees
    exactly the additions and multiplications of the framework's half-band
    stage, in the same order and in single precision, so the results are equal
    to the bit: the stage history is carried in a buffer that only moves back
    once per chunk of frames instead of shifting on every sample, and
    neighbouring output samples are computed side by side where the processor
    has room for eight lanes.

    The filters are linear-phase half-band designs of odd length N = 4n + 3:
    the taps at even positions carry the filter, every odd tap but the centre
    one is zero. Only the even taps and the centre tap are used.
*/

/** Number of floats in one frame: one per channel. */
constexpr int laneChannels = 4;

/** Which vector width the stages compute with. */
enum class LaneWidth
{
    fastestAvailable, // AVX2 where the processor has it, else SSE2
    baseline          // SSE2, which every x86-64 processor has
};

/** True when this processor can run the eight-lane kernels. */
bool processorHasWideLanes() noexcept;

/** Upsampling by two: each input frame gives an even and an odd output frame. */
class HalfBandUpStage
{
public:
    /** Takes the full set of N filter taps. maxFramesPerCall only sets the
        size of the working history; longer calls are split inside. */
    void prepare (const std::vector<float>& taps, int maxFramesPerCall, LaneWidth width);
    void reset() noexcept;

    /** numFrames frames in, 2 * numFrames frames out. */
    void process (const float* input, float* output, int numFrames) noexcept;

    /** Delay of this stage's filter in samples of its output rate. */
    int getFilterOrder() const noexcept { return filterOrder; }

private:
    std::vector<float> pairTaps; // taps 0, 2, 4, ... 2n
    float centreTap = 0.5f;
    int filterOrder = 0;
    int windowFrames = 0;  // inputs each output depends on: 2n + 2
    int chunkFrames = 0;
    bool wide = false;
    std::vector<float> history; // windowFrames - 1 carried frames, then the chunk
};

/** Downsampling by two: each pair of input frames (even, odd) gives one output frame. */
class HalfBandDownStage
{
public:
    void prepare (const std::vector<float>& taps, int maxOutputFramesPerCall, LaneWidth width);
    void reset() noexcept;

    /** 2 * numOutputFrames frames in, numOutputFrames frames out. */
    void process (const float* input, float* output, int numOutputFrames) noexcept;

    int getFilterOrder() const noexcept { return filterOrder; }

private:
    std::vector<float> pairTaps;
    float centreTap = 0.5f;
    int filterOrder = 0;
    int windowFrames = 0;
    int oddDelayFrames = 0; // the odd phase is delayed by n + 1 outputs
    int chunkFrames = 0;
    bool wide = false;
    std::vector<float> evenHistory;
    std::vector<float> oddHistory;
};

/** First-order Thiran allpass delay of four channels, as used to round a
    fractional latency up to whole samples:
    y[i] = x[i - 1] + alpha * (x[i] - y[i - 1]). */
class ThiranDelayFrames
{
public:
    void prepare (float alphaCoefficient) noexcept;
    void reset() noexcept;
    void process (float* frames, int numFrames) noexcept;

private:
    float alpha = 0.0f;
    float previousInput[laneChannels] {};
    float previousOutput[laneChannels] {};
};

} // namespace janglebolt
