#include "ContactVoice.h"

#include "DoubleLanes.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace janglebolt
{
namespace
{
constexpr double pi = 3.14159265358979323846;

// Material lanes: Wire, Sheet Metal, Wood, Paper.
constexpr double baseFrequencies[4] = { 1150.0, 310.0, 570.0, 1650.0 };
constexpr double dampingRatios[4] = { 0.065, 0.095, 0.22, 0.36 };
constexpr double resonanceFrequencies[3][4] = { { 1550.0, 310.0, 480.0, 770.0 },
                                                { 3180.0, 830.0, 1130.0, 1960.0 },
                                                { 5050.0, 2130.0, 2770.0, 4240.0 } };
constexpr double decayScales[4] = { 1.0, 1.0, 0.65, 0.28 };
alignas (32) constexpr double outputWeights[4] = { 1.0, 1.2, 0.9, 0.8 };
alignas (32) constexpr double grainGains[4] = { 0.45, 0.45, 0.45, 1.8 };

constexpr double notComputed = std::numeric_limits<double>::quiet_NaN();

double clampValue (double value, double low, double high) noexcept
{
    return std::min (std::max (value, low), high);
}

// A non-finite parameter falls back to the bottom of its range.
double clampParameter (double value, double low, double high) noexcept
{
    return std::isfinite (value) ? clampValue (value, low, high) : low;
}

void fill (double* lanes, double value) noexcept
{
    std::fill (lanes, lanes + 4, value);
}

void setOneHot (double* lanes, int index) noexcept
{
    for (int i = 0; i < 4; ++i)
        lanes[i] = (i == index) ? 1.0 : 0.0;
}
} // namespace

//==============================================================================
/*  One model-rate sample, with the four materials as vector lanes: V is
    Double2 (two halves of two materials, any x86-64) or Double4 (all four in
    one AVX register). Always inlined into the entry points below, so the same
    source is built once per instruction set.
*/
struct ContactVoiceStep
{
    template <typename V>
    static JANGLEBOLT_LANES_INLINE void smooth (double* values, const double* targets, double coefficient) noexcept
    {
        using namespace lanes;

        for (int i = 0; i < 4; i += width<V>)
        {
            const V current = load<V> (values + i);
            store (values + i, current + (load<V> (targets + i) - current) * coefficient);
        }
    }

    /** Advances the four mechanisms and returns the texture sum of the materials. */
    template <typename V>
    static JANGLEBOLT_LANES_INLINE double runMaterials (ContactVoice& voice, double reach, double surfaceSpeed, double noise) noexcept
    {
        using namespace lanes;

        const double dt = voice.dt;
        const double buzzWeight = voice.behaviorWeights[0];
        const double rattleWeight = voice.behaviorWeights[1];
        const double scrapeWeight = voice.behaviorWeights[2];
        const V zero = splat<V> (0.0);
        double tex = 0.0;

        for (int m = 0; m < ContactVoice::numMaterials; m += width<V>)
        {
            // Every material keeps moving whatever its weight.
            V position = load<V> (voice.objectX + m);
            V velocity = load<V> (voice.objectV + m);

            const V d = reach - position;
            V p = select<V> (d < splat<V> (0.012), d * d / 0.024, d - 0.006);
            p = select<V> (d <= zero, zero, p);

            const V acceleration = clamp (-load<V> (voice.omegaSquared + m) * position - load<V> (voice.damping + m) * velocity
                                              + load<V> (voice.contactSpring + m) * p,
                                          -1.0e9, 1.0e9);
            velocity = clamp (velocity + acceleration * dt, -24000.0, 24000.0);
            position = clamp (position + velocity * dt, -3.0, 3.0);
            store (voice.objectV + m, velocity);
            store (voice.objectX + m, position);

            const V pc = min (p, splat<V> (2.0));
            const V penetrationRate = clamp ((pc - load<V> (voice.previousClippedPenetration + m)) * 24.0, -2.0, 2.0);
            store (voice.previousClippedPenetration + m, pc);

            V slow = load<V> (voice.slowPenetration + m);
            slow += (pc - slow) * 0.0005;
            store (voice.slowPenetration + m, slow);

            V grain = load<V> (voice.grainFollower + m);
            grain += (noise - grain) * 0.12;
            store (voice.grainFollower + m, grain);

            // Three decaying phasors per material, kicked by the penetration rate.
            const V r = load<V> (voice.ringR + m);
            const V kick = load<V> (voice.ringKick + m) * penetrationRate;
            V ringSum = zero;

            for (int k = 0; k < 3; ++k)
            {
                const V re = load<V> (voice.ringRe[k] + m);
                const V im = load<V> (voice.ringIm[k] + m);
                const V cs = load<V> (voice.ringCos[k] + m);
                const V sn = load<V> (voice.ringSin[k] + m);
                const V newIm = r * (sn * re + cs * im);
                const V newRe = r * (cs * re - sn * im) + kick;
                store (voice.ringRe[k] + m, newRe);
                store (voice.ringIm[k] + m, newIm);
                ringSum += newIm;
            }

            // A law whose weight is exactly 0 adds exactly nothing, so it is skipped.
            V blend = zero;

            if (buzzWeight != 0.0)
            {
                const V buzzDrive = velocity * load<V> (voice.buzzScale + m) + 1.4 * (pc - slow);
                blend += buzzWeight * (0.55 * ringSum + buzzDrive);
            }

            if (rattleWeight != 0.0)
                blend += rattleWeight * (2.2 * ringSum + 0.6 * penetrationRate);

            if (scrapeWeight != 0.0)
            {
                // The scrape drive is scaled by the penetration, so without contact it is 0 and
                // its tanh can be left out.
                V scrape = 0.25 * ringSum;

                if (anyNonZero (pc))
                {
                    const V sliding = surfaceSpeed - velocity;
                    scrape += pc * (0.65 * tanh (0.002 * sliding)
                                    + load<V> (grainGains + m) * grain * min (splat<V> (1.0), 0.002 * abs (sliding)));
                }

                blend += scrapeWeight * scrape;
            }

            tex = addInOrder (tex, load<V> (voice.materialWeights + m) * load<V> (outputWeights + m) * blend);
        }

        return tex;
    }

    template <typename V>
    static JANGLEBOLT_LANES_INLINE double run (ContactVoice& voice, double x) noexcept
    {
        using namespace lanes;

        if (! std::isfinite (x))
            x = 0.0;

        x = clampValue (x, -16.0, 16.0);

        // Parameter and cross-fade smoothing.
        const double aS = voice.smoothingCoeff;
        smooth<V> (voice.smoothed, voice.targets, aS);
        smooth<V> (voice.smoothed + 4, voice.targets + 4, aS);
        smooth<V> (voice.materialWeights, voice.materialTargets, aS);
        smooth<V> (voice.behaviorWeights, voice.behaviorTargets, aS);

        if (voice.sampleCounter++ % 64u == 0u)
            voice.updateCoefficients();

        // Trigger band: two one-pole high-passes, then two one-pole low-passes.
        const double aLow = voice.lowCoeff;
        const double aHigh = voice.highCoeff;
        voice.highPass1 += (x - voice.highPass1) * aLow;
        double u = x - voice.highPass1;
        voice.highPass2 += (u - voice.highPass2) * aLow;
        u = u - voice.highPass2;
        voice.lowPass1 += (u - voice.lowPass1) * aHigh;
        voice.lowPass2 += (voice.lowPass1 - voice.lowPass2) * aHigh;
        const double b = voice.lowPass2;
        voice.triggerBand = b;

        // Surface position, its speed, and how far it reaches towards the objects.
        const double s = 0.86 * std::tanh (3.4 * voice.driveGain * b);
        const double surfaceSpeed = clampValue ((s - voice.previousSurface) * voice.modelRate, -24000.0, 24000.0);
        voice.previousSurface = s;

        const double openness = 1.0 - voice.smoothed[ContactVoice::contactSlot];
        const double reach = s - 1.15 * (openness * openness);

        // xorshift32: one grain-noise value per sample, shared by all materials.
        auto state = voice.noiseState;
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        voice.noiseState = state;
        const double noise = static_cast<double> (state) * (1.0 / 2147483648.0) - 1.0;

        const double tex = runMaterials<V> (voice, reach, surfaceSpeed, noise);

        // DC blocker, two-pole tone low-pass, soft saturation.
        const double y = tex - voice.dcInput + voice.dcPole * voice.dcOutput;
        voice.dcInput = tex;
        voice.dcOutput = y;

        voice.tone1 += (y - voice.tone1) * voice.toneCoeff;
        voice.tone2 += (voice.tone1 - voice.tone2) * voice.toneCoeff;

        const double w = 0.65 * tanh (splat<V> (1.7 * voice.tone2))[0];

        voice.texturePeak = std::max (voice.texturePeak * voice.releaseCoeff, std::abs (w));
        voice.triggerPeak = std::max (voice.triggerPeak * voice.releaseCoeff, std::abs (b));

        return std::isfinite (w) ? w : 0.0;
    }
};

namespace
{
double stepBaseline (ContactVoice& voice, double input) noexcept
{
    return ContactVoiceStep::run<lanes::Double2> (voice, input);
}

/*  Deliberately without FMA. At hard settings (full contact, tight and light)
    the bouncing objects are chaotic, so the different rounding of fused
    multiply-adds would grow into an audibly different texture. Without it
    both entry points compute exactly the same numbers.
*/
__attribute__ ((target ("avx2"))) double stepWide (ContactVoice& voice, double input) noexcept
{
    return ContactVoiceStep::run<lanes::Double4> (voice, input);
}

bool cpuHasAvx2() noexcept
{
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx2");
}
} // namespace

//==============================================================================
ContactVoice::ContactVoice() noexcept
    : targets { 0.64, 0.57, 0.36, 420.0, 0.0, 0.48, 80.0, 12000.0 },
      smoothed { 0.64, 0.57, 0.36, 420.0, 0.0, 0.48, 80.0, 12000.0 },
      lastLowEdge (notComputed), lastHighEdge (notComputed), lastTone (notComputed),
      lastSensitivity (notComputed), lastTightness (notComputed), lastWeight (notComputed),
      lastDecay (notComputed),
      useWideKernel (cpuHasAvx2())
{
    setOneHot (materialWeights, 0);
    setOneHot (materialTargets, 0);
    setOneHot (behaviorWeights, 0);
    setOneHot (behaviorTargets, 0);

    for (auto* lanes : { objectX, objectV, previousClippedPenetration, slowPenetration, grainFollower,
                         omegaSquared, buzzScale, damping, contactSpring })
        fill (lanes, 0.0);

    for (int k = 0; k < 3; ++k)
    {
        fill (ringRe[k], 0.0);
        fill (ringIm[k], 0.0);
        fill (ringCos[k], 1.0);
        fill (ringSin[k], 0.0);
    }

    fill (ringR, 0.99);
    fill (ringKick, (1.0 - 0.99) * 6.0);
}

void ContactVoice::setParameters (const VoiceParameters& parameters) noexcept
{
    targets[contactSlot] = clampParameter (parameters.contact, 0.0, 1.0);
    targets[tightnessSlot] = clampParameter (parameters.tightness, 0.0, 1.0);
    targets[weightSlot] = clampParameter (parameters.weight, 0.0, 1.0);
    targets[decaySlot] = clampParameter (parameters.decay, 20.0, 1800.0);
    targets[sensitivitySlot] = clampParameter (parameters.sensitivity, -18.0, 24.0);
    targets[toneSlot] = clampParameter (parameters.tone, 0.0, 1.0);
    targets[lowEdgeSlot] = clampParameter (parameters.lowEdge, 30.0, 17990.0);
    targets[highEdgeSlot] = clampParameter (parameters.highEdge, targets[lowEdgeSlot] + 1.0, 18000.0);

    targetMaterial = std::clamp (parameters.material, 0, numMaterials - 1);
    targetBehavior = std::clamp (parameters.behavior, 0, 2);
    setOneHot (materialTargets, targetMaterial);
    setOneHot (behaviorTargets, targetBehavior);
}

void ContactVoice::reset (double rate) noexcept
{
    modelRate = std::isfinite (rate) ? clampValue (rate, 32000.0, 1536000.0) : 32000.0;
    dt = 1.0 / modelRate;

    smoothingCoeff = 1.0 - std::exp (-1.0 / (0.012 * modelRate));
    dcPole = std::exp (-2.0 * pi * 18.0 / modelRate);
    releaseCoeff = std::exp (-1.0 / (0.06 * modelRate));
    noiseState = 2654435769u;

    for (auto* lanes : { objectX, objectV, previousClippedPenetration, slowPenetration, grainFollower })
        fill (lanes, 0.0);

    for (int k = 0; k < 3; ++k)
    {
        fill (ringRe[k], 0.0);
        fill (ringIm[k], 0.0);
        fill (ringCos[k], 1.0);
        fill (ringSin[k], 0.0);
    }

    fill (ringR, 0.99);
    fill (ringKick, (1.0 - 0.99) * 6.0);

    highPass1 = highPass2 = lowPass1 = lowPass2 = triggerBand = 0.0;
    tone1 = tone2 = dcInput = dcOutput = previousSurface = 0.0;
    texturePeak = triggerPeak = 0.0;
    sampleCounter = 0;

    std::copy (targets, targets + numSlots, smoothed);
    setOneHot (materialWeights, targetMaterial);
    setOneHot (behaviorWeights, targetBehavior);

    // The rate changed, so nothing computed before still holds.
    lastLowEdge = lastHighEdge = lastTone = lastSensitivity = notComputed;
    lastTightness = lastWeight = lastDecay = notComputed;
    updateCoefficients();
}

//==============================================================================
/*  Runs every 64 samples. Each group of coefficients is a pure function of
    its smoothed inputs and the model rate, so a group whose inputs have not
    moved since the last run keeps its values instead of repeating the
    exponentials, powers and sines (once smoothing settles, none move).
*/
void ContactVoice::updateCoefficients() noexcept
{
    const double lowEdge = smoothed[lowEdgeSlot];
    const double highEdge = smoothed[highEdgeSlot];

    if (! (lowEdge == lastLowEdge && highEdge == lastHighEdge))
    {
        const double lowLimit = std::min (0.2 * modelRate, 18000.0);
        const double fL = std::isfinite (lowEdge) ? std::max (std::min (lowEdge, lowLimit), 30.0) : 30.0;
        const double highLimit = std::min (0.23 * modelRate, 18000.0);
        const double fH = std::isfinite (highEdge) ? std::max (std::min (highEdge, highLimit), fL + 1.0) : fL + 1.0;

        lowCoeff = 1.0 - std::exp (-2.0 * pi * fL / modelRate);
        highCoeff = 1.0 - std::exp (-2.0 * pi * fH / modelRate);
        lastLowEdge = lowEdge;
        lastHighEdge = highEdge;
    }

    const double tone = smoothed[toneSlot];

    if (tone != lastTone)
    {
        // Texture corner from 600 Hz at tone 0 to 15 kHz at tone 1.
        toneCoeff = 1.0 - std::exp (-2.0 * pi * 600.0 * std::pow (25.0, tone) / modelRate);
        lastTone = tone;
    }

    const double sensitivity = smoothed[sensitivitySlot];

    if (sensitivity != lastSensitivity)
    {
        driveGain = std::pow (10.0, sensitivity / 20.0);
        lastSensitivity = sensitivity;
    }

    const double tightness = smoothed[tightnessSlot];
    const double weight = smoothed[weightSlot];

    if (! (tightness == lastTightness && weight == lastWeight))
        updateShapeCoefficients (tightness, weight);

    const double decay = smoothed[decaySlot];

    if (decay != lastDecay)
        updateDecayCoefficients (decay);
}

void ContactVoice::updateShapeCoefficients (double tightness, double weight) noexcept
{
    // Tightness stiffens, weight slows: all frequencies scale with F.
    const double S = std::sqrt (2.4 * weight + 0.55);
    const double F = (1.65 * tightness + 0.55) / S;
    const double fc = std::min ((4200.0 * tightness + 2300.0) / S, 11000.0);
    const double contactOmega = 2.0 * pi * fc;

    for (int m = 0; m < numMaterials; ++m)
    {
        const double omega = 2.0 * pi * baseFrequencies[m] * F;
        omegaSquared[m] = omega * omega;
        buzzScale[m] = 0.25 / (omega + 1.0);
        contactSpring[m] = contactOmega * contactOmega;
        damping[m] = 2.0 * omega * dampingRatios[m];

        // Resonances stay well below Nyquist at low model rates.
        for (int k = 0; k < 3; ++k)
        {
            const double frequency = std::min (F * resonanceFrequencies[k][m], 0.18 * modelRate);
            const double theta = 2.0 * pi * frequency / modelRate;
            ringCos[k][m] = std::cos (theta);
            ringSin[k][m] = std::sin (theta);
        }
    }

    lastTightness = tightness;
    lastWeight = weight;
}

void ContactVoice::updateDecayCoefficients (double decay) noexcept
{
    for (int m = 0; m < numMaterials; ++m)
    {
        // r^(T * rate) = 0.001: the rings fall by 60 dB in T seconds.
        const double T = std::max (decay * 0.001 * decayScales[m], 0.012);
        ringR[m] = std::exp (std::log (0.001) / (T * modelRate));
        ringKick[m] = (1.0 - ringR[m]) * 6.0;
    }

    lastDecay = decay;
}

//==============================================================================
double ContactVoice::process (double input) noexcept
{
    return useWideKernel ? stepWide (*this, input) : stepBaseline (*this, input);
}

void ContactVoice::processBlock (float* samples, float* band, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
    {
        samples[i] = (float) process ((double) samples[i]);
        band[i] = (float) triggerBand;
    }
}

double ContactVoice::getTriggerBand() const noexcept { return triggerBand; }
double ContactVoice::getTexturePeak() const noexcept { return texturePeak; }
double ContactVoice::getTriggerPeak() const noexcept { return triggerPeak; }
double ContactVoice::getSurfacePosition() const noexcept { return previousSurface; }

// The weights and positions of the last sample are still in place, so the
// material-weighted position is formed on demand instead of every sample.
double ContactVoice::getObjectPosition() const noexcept
{
    double position = 0.0;

    for (int m = 0; m < numMaterials; ++m)
        position += materialWeights[m] * objectX[m];

    return position;
}

} // namespace janglebolt
