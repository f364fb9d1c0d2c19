#pragma once

#include <cstdint>

namespace janglebolt
{

/** Keeps the loudness of the dry/texture blend close to the dry input.

    Watches the latency-aligned dry signal and the texture sample by sample,
    estimates the power of the current blend relative to the dry signal and
    returns a gain factor (limited to +-12 dB) for the blend. Holds during
    silence and fades in and out when switched.
*/
class AutoGainStage
{
public:
    /** Back to a fresh estimate with the given correction already in force. */
    void reset (double hostRate, bool enabled, double initialDb) noexcept;

    /** One host sample: returns the linear gain for the blend. */
    float process (const float* dry, const float* wet, int channelCount, double mix, bool enabled) noexcept;

    /** process() without the last step: the correction for the sample in dB,
        for gainsFor() to turn into gains a block at a time. */
    double processDecibels (const float* dry, const float* wet, int channelCount, double mix, bool enabled) noexcept;

    /** The linear gains 10^(dB / 20) of count corrections, in double
        precision: process() returns each as a float. */
    static void gainsFor (const double* decibels, double* gains, int count) noexcept;

    /** process() for numSamples samples of silence on every channel (dry and
        texture exactly 0), with the same results and a little less work. */
    void processSilence (int numSamples, double mix, bool enabled) noexcept;

    /** Correction applied to the last sample, in dB. */
    double getAppliedDb() const noexcept { return appliedDb; }

private:
    friend struct AutoGainStageTestAccess; // tests only: the sample counter and the target

    void updateTarget (double mix) noexcept;
    /** Everything after the momentary powers; returns the correction in dB. */
    double advance (double pd, double pt, double pc, double m, bool enabled) noexcept;

    double fs = 8000.0;
    double aMeasure = 0.0, aGain = 0.0, aFade = 0.0, rHold = 0.0;
    double avgDry = 0.0, avgWet = 0.0, avgCross = 0.0, dryHold = 0.0;
    double currentDb = 0.0, targetDb = 0.0, fade = 0.0, appliedDb = 0.0, lastMix = 0.0;

    // Sample counts derived from fs: one second, 10 ms of silence, 80 ms of signal.
    std::int64_t secondSamples = 8000, quietLimit = 80, settleSamples = 640;
    std::int64_t activeCount = 0, quietCount = 0;

    // Unsigned so that it wraps without undefined behaviour; 2^32 is a
    // multiple of 64, so the target updates keep their rhythm across the wrap.
    std::uint32_t sampleCounter = 0;

    // The dry-share boost limit depends on the mix only; kept for the last mix seen.
    double capMix = 0.0, capDb = 0.0;

    // The factor for the last correction: it holds for long stretches (in
    // silence, at a steady mix), and the power need not be taken again.
    double factorDb = 0.0;
    float factor = 1.0f;
};

} // namespace janglebolt
