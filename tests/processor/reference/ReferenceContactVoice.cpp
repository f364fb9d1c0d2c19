/*
 * Simulates four sprung objects pushed by a surface that follows the band-limited input, and turns
 * their contact into one output sample per process call. setParameters stores clamped targets
 * only; process glides the working values towards them and refreshes the derived coefficients
 * every 64 samples. Calling reset after setParameters starts directly on the targets, since it
 * copies them across, clears the signal state and recomputes the coefficients for the given rate.
 * The readouts change at the end of process, apart from triggerBand, which is set midway.
 */
#include "tests/processor/reference/ReferenceContactVoice.h"

#include <sleef.h>

#include <algorithm>
#include <cmath>

namespace janglebolt
{
namespace
{
constexpr double pi = 3.14159265358979323846;

struct MaterialConstants
{
    double baseFrequency;
    double dampingRatio;
    double resonanceFrequencies[3];
    double decayScale;
    double outputWeight;
    double grainGain;
};

// Wire, Sheet Metal, Wood, Paper.
constexpr MaterialConstants materials[4] = {
    { 1150.0, 0.065, { 1550.0, 3180.0, 5050.0 }, 1.0, 1.0, 0.45 },
    { 310.0, 0.095, { 310.0, 830.0, 2130.0 }, 1.0, 1.2, 0.45 },
    { 570.0, 0.22, { 480.0, 1130.0, 2770.0 }, 0.65, 0.9, 0.45 },
    { 1650.0, 0.36, { 770.0, 1960.0, 4240.0 }, 0.28, 0.8, 1.8 },
};

// NaN passes through unchanged, because both comparisons with it are false; callers that may hold
// NaN must test for it first.
double clampValue (double value, double low, double high)
{
    return std::min (std::max (value, low), high);
}

// Any non-finite value, positive infinity included, becomes the low bound rather than the nearer
// one.
double clampParameter (double value, double low, double high)
{
    return std::isfinite (value) ? clampValue (value, low, high) : low;
}
} // namespace

ReferenceContactVoice::ReferenceContactVoice() noexcept = default;

void ReferenceContactVoice::setParameters (const VoiceParameters& p) noexcept
{
    targetContact = clampParameter (p.contact, 0.0, 1.0);
    targetTightness = clampParameter (p.tightness, 0.0, 1.0);
    targetWeight = clampParameter (p.weight, 0.0, 1.0);
    targetDecay = clampParameter (p.decay, 20.0, 1800.0);
    targetSensitivity = clampParameter (p.sensitivity, -18.0, 24.0);
    targetTone = clampParameter (p.tone, 0.0, 1.0);
    // The ceiling of 17990 leaves room for a high edge at least 1 Hz above. This target must be
    // set before the high edge, which reads it: edges of 5000 and 100 become 5000 and 5001.
    targetLowEdge = clampParameter (p.lowEdge, 30.0, 17990.0);
    targetHighEdge = clampParameter (p.highEdge, targetLowEdge + 1.0, 18000.0);
    // Both selections stay valid indices into the four materials and three behaviours.
    targetMaterial = std::min (std::max (p.material, 0), 3);
    targetBehavior = std::min (std::max (p.behavior, 0), 2);
}

void ReferenceContactVoice::reset (double rate) noexcept
{
    modelRate = std::isfinite (rate) ? std::min (std::max (rate, 32000.0), 1536000.0) : 32000.0;
    dt = 1.0 / modelRate;

    // One-pole smoothing with a 12 ms time constant: at 192000 Hz that spans 2304 samples, so aS
    // is about 0.000434.
    aS = 1.0 - Sleef_cinz_expd1_u10purec (-1.0 / (0.012 * modelRate));
    rDC = Sleef_cinz_expd1_u10purec (-2.0 * pi * 18.0 / modelRate);
    rRel = Sleef_cinz_expd1_u10purec (-1.0 / (0.06 * modelRate));
    // The seed must not be zero, since the shift-and-xor generator would then stay at zero.
    // Restoring the same seed makes runs after a reset repeatable.
    noiseState = 2654435769u;

    for (auto& m : mechanisms)
        m = Mechanism {};

    h1 = h2 = l1 = l2 = triggerBand = 0.0;
    t1 = t2 = previousTex = previousY = previousSurface = 0.0;
    texturePeak = triggerPeak = surfacePosition = objectPosition = 0.0;
    counter = 0;

    contact = targetContact;
    tightness = targetTightness;
    weight = targetWeight;
    decay = targetDecay;
    sensitivity = targetSensitivity;
    tone = targetTone;
    lowEdge = targetLowEdge;
    highEdge = targetHighEdge;

    for (int m = 0; m < 4; ++m)
        materialWeights[m] = (m == targetMaterial) ? 1.0 : 0.0;

    for (int b = 0; b < 3; ++b)
        behaviorWeights[b] = (b == targetBehavior) ? 1.0 : 0.0;

    // Must come last: it reads the rate and the working parameters set above, and refills the
    // resonator coefficients that clearing the mechanisms returned to their defaults.
    updateCoefficients();
}

void ReferenceContactVoice::updateCoefficients() noexcept
{
    // The band edges are also held below a fraction of the rate: at 32000 Hz the low edge stops at
    // 6400 Hz and the high edge at 7360 Hz.
    const double lowLimit = std::min (0.2 * modelRate, 18000.0);
    const double fL = std::isfinite (lowEdge) ? std::max (std::min (lowEdge, lowLimit), 30.0) : 30.0;
    const double highLimit = std::min (0.23 * modelRate, 18000.0);
    const double fH = std::isfinite (highEdge) ? std::max (std::min (highEdge, highLimit), fL + 1.0) : fL + 1.0;

    aLow = 1.0 - Sleef_cinz_expd1_u10purec (-2.0 * pi * fL / modelRate);
    aHigh = 1.0 - Sleef_cinz_expd1_u10purec (-2.0 * pi * fH / modelRate);
    // Tone sweeps the cutoff exponentially from 600 Hz at 0 to 15000 Hz at 1; 0.5 gives 600 * 5 =
    // 3000 Hz.
    aTone = 1.0 - Sleef_cinz_expd1_u10purec (-2.0 * pi * 600.0 * Sleef_cinz_powd1_u10purec (25.0, tone) / modelRate);
    driveGain = Sleef_cinz_powd1_u10purec (10.0, sensitivity / 20.0);

    // S grows with weight, so heavier settings lower both the objects' own frequencies and the
    // contact frequency, while tightness raises them.
    const double S = std::sqrt (2.4 * weight + 0.55);
    const double F = (1.65 * tightness + 0.55) / S;
    const double fc = std::min ((4200.0 * tightness + 2300.0) / S, 11000.0);

    for (int m = 0; m < 4; ++m)
    {
        const auto& material = materials[m];
        omega[m] = 2.0 * pi * material.baseFrequency * F;
        const double contactOmega = 2.0 * pi * fc;
        kc[m] = contactOmega * contactOmega;
        damp[m] = 2.0 * omega[m] * material.dampingRatio;

        // Decay is in milliseconds and T in seconds. The floor matters for short settings: 20 ms
        // on the last material gives 5.6 ms, which is raised to 12 ms.
        const double T = std::max (decay * 0.001 * material.decayScale, 0.012);

        for (int k = 0; k < 3; ++k)
        {
            auto& resonator = mechanisms[m].resonators[k];
            const double frequency = std::min (F * material.resonanceFrequencies[k], 0.18 * modelRate);
            const double theta = 2.0 * pi * frequency / modelRate;
            resonator.cs = Sleef_cinz_cosd1_u10purec (theta);
            resonator.sn = Sleef_cinz_sind1_u10purec (theta);
            // Chosen so that r raised to the power T * modelRate is 0.001, a fall of 60 dB in T
            // seconds.
            resonator.r = Sleef_cinz_expd1_u10purec (Sleef_cinz_logd1_u10purec (0.001) / (T * modelRate));
        }
    }
}

// The stages run in a fixed order, as each uses results of the one before. Non-finite input is
// replaced by zero first, because it would otherwise linger in the recursive filters.
double ReferenceContactVoice::process (double x) noexcept
{
    // 1. Input.
    if (! std::isfinite (x))
        x = 0.0;

    x = clampValue (x, -16.0, 16.0);

    // 2. Smoothing.
    contact += (targetContact - contact) * aS;
    tightness += (targetTightness - tightness) * aS;
    weight += (targetWeight - weight) * aS;
    decay += (targetDecay - decay) * aS;
    sensitivity += (targetSensitivity - sensitivity) * aS;
    tone += (targetTone - tone) * aS;
    lowEdge += (targetLowEdge - lowEdge) * aS;
    highEdge += (targetHighEdge - highEdge) * aS;

    for (int m = 0; m < 4; ++m)
        materialWeights[m] += ((m == targetMaterial ? 1.0 : 0.0) - materialWeights[m]) * aS;

    // All weights move by the same fraction towards a one-hot target, so their sum stays at 1
    // during a crossfade.
    for (int b = 0; b < 3; ++b)
        behaviorWeights[b] += ((b == targetBehavior ? 1.0 : 0.0) - behaviorWeights[b]) * aS;

    // 3. Counter.
    const auto before = counter++;

    // Testing the old count makes the first sample after a reset refresh too. The 32-bit wrap
    // keeps the spacing, as 2^32 is a multiple of 64.
    if (before % 64u == 0u)
        updateCoefficients();

    // 4. Trigger band.
    h1 += (x - h1) * aLow;
    // Subtracting the low-pass state leaves the high-pass part. Two such stages remove the lows,
    // then two low-pass stages remove the highs.
    double u = x - h1;
    h2 += (u - h2) * aLow;
    u = u - h2;
    l1 += (u - l1) * aHigh;
    l2 += (l1 - l2) * aHigh;
    const double b = l2;
    triggerBand = b;

    // 5. Surface.
    const double s = 0.86 * Sleef_cinz_tanhd1_u35purec (3.4 * driveGain * b);
    // Surface velocity per second, taken from the change since the last sample, so previousSurface
    // may only be overwritten afterwards.
    const double R = clampValue ((s - previousSurface) * modelRate, -24000.0, 24000.0);
    previousSurface = s;

    // 6. Gap.
    const double restGap = (1.0 - contact) * (1.0 - contact);
    // Full contact closes the rest gap; a contact of 0.64 leaves 1.15 * 0.1296, about 0.149, for
    // the surface to cross before it touches an object at rest.
    const double q = s - 1.15 * restGap;

    // 7. Grain noise.
    noiseState ^= noiseState << 13;
    noiseState ^= noiseState >> 17;
    noiseState ^= noiseState << 5;
    const double n = static_cast<double> (noiseState) * (1.0 / 2147483648.0) - 1.0;

    // 8. Materials.
    double tex = 0.0;
    double pos = 0.0;

    // Materials with zero weight are simulated too, so a newly selected one fades in already
    // moving with the signal.
    for (int m = 0; m < 4; ++m)
    {
        auto& mech = mechanisms[m];
        const auto& material = materials[m];

        const double d = q - mech.x;
        // Penetration is quadratic up to 0.012 and linear beyond. Both pieces give 0.006 with
        // slope 1 at the join, so the contact force has no step or kink there.
        double p = 0.0;

        if (d <= 0.0)
            p = 0.0;
        else if (d < 0.012)
            p = d * d / 0.024;
        else
            p = d - 0.006;

        const double A = clampValue (-(omega[m] * omega[m]) * mech.x - damp[m] * mech.v + kc[m] * p, -1.0e9, 1.0e9);
        // Velocity is updated first and position then uses the new velocity; this semi-implicit
        // order keeps an oscillator far steadier than using the old one.
        mech.v = clampValue (mech.v + A * dt, -24000.0, 24000.0);
        mech.x = clampValue (mech.x + mech.v * dt, -3.0, 3.0);

        const double pc = std::min (p, 2.0);
        // Impact signal from the change in penetration, limited to 2 once the change exceeds about
        // 0.083 in one sample.
        const double e = clampValue ((pc - mech.previousClippedPenetration) * 24.0, -2.0, 2.0);
        mech.previousClippedPenetration = pc;

        mech.slowFollower += (pc - mech.slowFollower) * 0.0005;
        // Subtracting the slow follower removes a steady press, leaving its variations to drive
        // the buzz.
        const double buzzDrive = 0.25 * mech.v / (omega[m] + 1.0) + 1.4 * (pc - mech.slowFollower);

        mech.grainFollower += (n - mech.grainFollower) * 0.12;
        const double slidingSpeed = R - mech.v;
        // Scaling by penetration silences the scrape drive when the surface is not touching.
        const double scrapeDrive = pc * (0.65 * Sleef_cinz_tanhd1_u35purec (0.002 * slidingSpeed)
                                         + material.grainGain * mech.grainFollower * std::min (1.0, 0.002 * std::abs (slidingSpeed)));

        double rs = 0.0;

        for (auto& res : mech.resonators)
        {
            // A decaying rotation of the pair (re, im). Both new values need the old pair, so
            // neither is stored until both are computed. The impact enters re and reaches im, the
            // part that is heard, one sample later.
            const double newIm = res.r * (res.sn * res.re + res.cs * res.im);
            const double newRe = res.r * (res.cs * res.re - res.sn * res.im) + (1.0 - res.r) * 6.0 * e;
            res.re = newRe;
            res.im = newIm;
            rs += newIm;
        }

        const double buzz = 0.55 * rs + buzzDrive;
        const double rattle = 2.2 * rs + 0.6 * e;
        const double scrape = 0.25 * rs + scrapeDrive;

        tex += materialWeights[m] * material.outputWeight
             * (behaviorWeights[0] * buzz + behaviorWeights[1] * rattle + behaviorWeights[2] * scrape);
        pos += materialWeights[m] * mech.x;
    }

    // 9. DC blocker.
    const double y = tex - previousTex + rDC * previousY;
    previousTex = tex;
    previousY = y;

    // 10. Tone.
    t1 += (y - t1) * aTone;
    t2 += (t1 - t2) * aTone;

    // 11. Texture.
    const double w = 0.65 * Sleef_cinz_tanhd1_u35purec (1.7 * t2);

    // 12. Readouts.
    texturePeak = std::max (texturePeak * rRel, std::abs (w));
    triggerPeak = std::max (triggerPeak * rRel, std::abs (b));
    surfacePosition = s;
    objectPosition = pos;

    // 13. Output.
    return std::isfinite (w) ? w : 0.0;
}

} // namespace janglebolt
