#include "AutoGainStage.h"
#include "Maths.h"
#include "MathsDispatch.h"

#include <algorithm>
#include <cmath>

namespace janglebolt
{
namespace
{
double finiteClamped (double value, double low, double high) noexcept
{
    return std::isfinite (value) ? std::min (std::max (value, low), high) : 0.0;
}

// Whole samples in the given duration; the rate is capped far above any real
// one so the conversion can never overflow.
std::int64_t samplesIn (double seconds, double rate) noexcept
{
    return static_cast<std::int64_t> (seconds * std::min (rate, 1.0e12));
}
} // namespace

void AutoGainStage::reset (double hostRate, bool enabled, double initialDb) noexcept
{
    fs = std::isfinite (hostRate) ? std::max (hostRate, 8000.0) : 8000.0;
    aMeasure = 1.0 - maths::exp (-1.0 / (0.75 * fs));
    aGain = 1.0 - maths::exp (-1.0 / (0.12 * fs));
    aFade = 1.0 - maths::exp (-1.0 / (0.012 * fs));
    rHold = maths::exp (-1.0 / (0.025 * fs));

    secondSamples = samplesIn (1.0, fs);
    quietLimit = samplesIn (0.01, fs);
    settleSamples = samplesIn (0.08, fs);

    avgDry = avgWet = avgCross = dryHold = lastMix = 0.0;
    activeCount = quietCount = 0;
    sampleCounter = 0;

    const double initial = finiteClamped (initialDb, -12.0, 12.0);
    currentDb = targetDb = initial;

    // A restored correction is in force from the first sample.
    appliedDb = enabled ? initial : 0.0;
    fade = enabled ? 1.0 : 0.0;

    capMix = 0.0;
    capDb = 0.0;
    factorDb = 0.0;
    factor = 1.0f;
}

float AutoGainStage::process (const float* dry, const float* wet, int channelCount, double mix, bool enabled) noexcept
{
    const double db = processDecibels (dry, wet, channelCount, mix, enabled);

    if (db == 0.0)
        return 1.0f;

    if (db != factorDb)
    {
        factor = static_cast<float> (maths::decibelsToGain (db));
        factorDb = db;
    }

    return factor;
}

double AutoGainStage::processDecibels (const float* dry, const float* wet, int channelCount, double mix, bool enabled) noexcept
{
    const double m = finiteClamped (mix, 0.0, 1.0);

    // Momentary powers of the dry signal, the texture and their product.
    const int k = std::min (std::max (channelCount, 1), 2);
    double sumDry = 0.0, sumWet = 0.0, sumCross = 0.0;

    for (int ch = 0; ch < k; ++ch)
    {
        const double d = finiteClamped (static_cast<double> (dry[ch]), -16.0, 16.0);
        const double t = finiteClamped (static_cast<double> (wet[ch]), -16.0, 16.0);
        sumDry += d * d;
        sumWet += t * t;
        sumCross += d * t;
    }

    return advance (sumDry / k, sumWet / k, sumCross / k, m, enabled);
}

void AutoGainStage::processSilence (int numSamples, double mix, bool enabled) noexcept
{
    const double m = finiteClamped (mix, 0.0, 1.0);

    const double fadeTarget = enabled ? 1.0 : 0.0;
    int done = 0;

    // The momentary powers of silence: sums of (+0)^2 over the channels, over k.
    // Sample by sample until the stage holds still: silent for over 10 ms (so
    // it learns nothing), the mix where it was and the fade arrived.
    for (; done < numSamples && ! (quietCount >= quietLimit && m == lastMix && fade == fadeTarget); ++done)
        advance (0.0, 0.0, 0.0, m, enabled);

    const int remaining = numSamples - done;
    if (remaining == 0)
        return;

    // From here each sample only decays the dry hold, counts the silence and
    // may recompute the target, which with the averages and the mix held
    // comes out the same every time; the correction and the fade stay put.
    for (int i = 0; i < remaining; ++i)
        dryHold = std::max (dryHold * rHold, 0.0);

    quietCount = std::min (quietCount + remaining, secondSamples);

    const auto due = (std::uint32_t) ((64u - sampleCounter % 64u) % 64u); // samples until the next multiple of 64
    if ((std::uint32_t) remaining > due && activeCount >= settleSamples)
        updateTarget (m);
    sampleCounter += (std::uint32_t) remaining;

    appliedDb = std::max (std::min ({ 12.0, capDb, currentDb }), -12.0) * std::min (20.0 * m, 1.0) * fade;
}

double AutoGainStage::advance (double pd, double pt, double pc, double m, bool enabled) noexcept
{
    dryHold = std::max (dryHold * rHold, pd);
    quietCount = (pd > 1.0e-12) ? 0 : std::min (quietCount + 1, secondSamples);

    // Averages only learn while there is signal (less than 10 ms of silence).
    const bool active = dryHold > 1.0e-8 && quietCount < quietLimit;

    if (active)
    {
        avgDry += (pd - avgDry) * aMeasure;
        avgWet += (pt - avgWet) * aMeasure;
        avgCross += (pc - avgCross) * aMeasure;
        activeCount = std::min (activeCount + 1, secondSamples);
    }

    if (sampleCounter++ % 64u == 0u && activeCount >= settleSamples)
        updateTarget (m);

    // In silence the correction holds, unless the mix moves.
    if (active || std::abs (m - lastMix) > 1.0e-7)
        currentDb += (targetDb - currentDb) * aGain;

    lastMix = m;

    const double fadeTarget = enabled ? 1.0 : 0.0;
    fade += (fadeTarget - fade) * aFade;

    if (std::abs (fade - fadeTarget) < 1.0e-9)
        fade = fadeTarget;

    if (m != capMix)
    {
        // The boost that would bring the dry share of the blend back to unity.
        capDb = -20.0 * maths::log10 (std::max (1.0 - m, 1.0e-5));
        capMix = m;
    }

    appliedDb = std::max (std::min ({ 12.0, capDb, currentDb }), -12.0) * std::min (20.0 * m, 1.0) * fade;
    return appliedDb;
}

void AutoGainStage::gainsFor (const double* decibels, double* gains, int count) noexcept
{
    if (count <= 0)
        return;

    // A steady correction (silence, a settled level) needs one power only.
    if (std::all_of (decibels, decibels + count, [first = decibels[0]] (double db) { return db == first; }))
        std::fill (gains, gains + count, maths::decibelsToGain (decibels[0]));
    else
        maths::decibelsToGains (decibels, gains, count);
}

void AutoGainStage::updateTarget (double m) noexcept
{
    if (avgDry > 1.0e-10)
    {
        const double blendPower = (1.0 - m) * (1.0 - m) * avgDry + m * m * avgWet + 2.0 * m * (1.0 - m) * avgCross;

        if (blendPower > std::max (1.0e-8 * avgDry, 1.0e-12))
            targetDb = std::min (std::max (10.0 * maths::log10 (avgDry / blendPower), -12.0), 12.0);
        else
            targetDb = 0.0;
    }
    else
    {
        targetDb = 0.0;
    }
}

} // namespace janglebolt
