#include "ContactVoice.h"

#include "ContactVoiceKernel.h"

#include <algorithm>
#include <cmath>
#include <cstring>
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

namespace
{
// The entry points build the sample loop once per instruction set; the choice
// between them is made once per call, not once per sample.
double stepBaseline (ContactVoice& voice, double input) noexcept
{
    ContactVoiceStep::Segment segment;
    double band;
    ContactVoiceStep::runSegment<lanes::Double2> (voice, segment, &input, &band, 1);
    return input;
}

void stretchBaseline (ContactVoice& voice, float* samples, float* band, int numSamples) noexcept
{
    ContactVoiceStep::runStretch<lanes::Double2> (voice, samples, band, numSamples);
}

void pairBaseline (ContactVoice& first, ContactVoice& second, float* samples0, float* band0, float* samples1, float* band1,
                   int numSamples) noexcept
{
    ContactVoiceStep::runPair<lanes::Double2> (first, second, samples0, band0, samples1, band1, numSamples);
}

/*  Deliberately without FMA. At hard settings (full contact, tight and light)
    the bouncing objects are chaotic, so the different rounding of fused
    multiply-adds would grow into an audibly different texture. Without it
    both instruction sets compute exactly the same numbers.
*/
#if JANGLEBOLT_HAS_AVX_LANES
__attribute__ ((target ("avx2"))) double stepWide (ContactVoice& voice, double input) noexcept
{
    ContactVoiceStep::Segment segment;
    double band;
    ContactVoiceStep::runSegment<lanes::Double4> (voice, segment, &input, &band, 1);
    return input;
}

__attribute__ ((target ("avx2"))) void stretchWide (ContactVoice& voice, float* samples, float* band, int numSamples) noexcept
{
    ContactVoiceStep::runStretch<lanes::Double4> (voice, samples, band, numSamples);
}

__attribute__ ((target ("avx2"))) void pairWide (ContactVoice& first, ContactVoice& second, float* samples0, float* band0,
                                                 float* samples1, float* band1, int numSamples) noexcept
{
    ContactVoiceStep::runPair<lanes::Double4> (first, second, samples0, band0, samples1, band1, numSamples);
}

/*  The same AVX2 kernel once more, for processors with AVX-512VL and DQ: it
    may then use 32 vector registers instead of 16, which holds the two voices
    of a pair (eleven lanes of state each, and their coefficients) without
    spilling them every sample, and limit a value to a range in one step
    (vrangepd) instead of two. The arithmetic is still the 4-lane AVX2
    arithmetic; the file is built without contraction, so no fused
    multiply-add can appear even though AVX-512 would have one.
*/
#define JANGLEBOLT_MANY_REGISTERS __attribute__ ((target ("avx2,avx512f,avx512vl,avx512dq")))

JANGLEBOLT_MANY_REGISTERS double stepWideManyRegisters (ContactVoice& voice, double input) noexcept
{
    ContactVoiceStep::Segment segment;
    double band;
    ContactVoiceStep::runSegment<lanes::Double4, MagnitudeLimits> (voice, segment, &input, &band, 1);
    return input;
}

JANGLEBOLT_MANY_REGISTERS void stretchWideManyRegisters (ContactVoice& voice, float* samples, float* band, int numSamples) noexcept
{
    ContactVoiceStep::runStretch<lanes::Double4, MagnitudeLimits> (voice, samples, band, numSamples);
}

JANGLEBOLT_MANY_REGISTERS void pairWideManyRegisters (ContactVoice& first, ContactVoice& second, float* samples0, float* band0,
                                                      float* samples1, float* band1, int numSamples) noexcept
{
    ContactVoiceStep::runPair<lanes::Double4, MagnitudeLimits> (first, second, samples0, band0, samples1, band1, numSamples);
}
#else
// Without the AVX kernels (other processors than x86-64) useWideKernel is
// never set; the wide names lead to the two-lane kernels.
constexpr auto stepWide = stepBaseline, stepWideManyRegisters = stepBaseline;
constexpr auto stretchWide = stretchBaseline, stretchWideManyRegisters = stretchBaseline;
constexpr auto pairWide = pairBaseline, pairWideManyRegisters = pairBaseline;
#endif

} // namespace

//==============================================================================
ContactVoice::ContactVoice() noexcept
    : targets { 0.64, 0.57, 0.36, 420.0, 0.0, 0.48, 80.0, 12000.0 },
      smoothed { 0.64, 0.57, 0.36, 420.0, 0.0, 0.48, 80.0, 12000.0 },
      lastLowEdge (notComputed), lastHighEdge (notComputed), lastTone (notComputed),
      lastSensitivity (notComputed), lastTightness (notComputed), lastWeight (notComputed),
      lastDecay (notComputed),
      useWideKernel (maths::widestLanes() != maths::LaneWidth::sse2),
      useManyRegisters (maths::widestLanes() == maths::LaneWidth::avx512)
{
    setOneHot (materialWeights, 0);
    setOneHot (materialTargets, 0);
    setOneHot (behaviorWeights, 0);
    setOneHot (behaviorTargets, 0);

    for (auto* lanes : { omegaSquared, buzzScale, damping, contactSpring })
        fill (lanes, 0.0);

    returnMechanismsToRest();
}

void ContactVoice::returnMechanismsToRest() noexcept
{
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

    smoothingCoeff = 1.0 - maths::exp (-1.0 / (0.012 * modelRate));
    dcPole = maths::exp (-2.0 * pi * 18.0 / modelRate);
    releaseCoeff = maths::exp (-1.0 / (0.06 * modelRate));
    noiseState = 2654435769u;

    returnMechanismsToRest();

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

        lowCoeff = 1.0 - maths::exp (-2.0 * pi * fL / modelRate);
        highCoeff = 1.0 - maths::exp (-2.0 * pi * fH / modelRate);
        lastLowEdge = lowEdge;
        lastHighEdge = highEdge;
    }

    const double tone = smoothed[toneSlot];

    if (tone != lastTone)
    {
        // Texture corner from 600 Hz at tone 0 to 15 kHz at tone 1.
        toneCoeff = 1.0 - maths::exp (-2.0 * pi * 600.0 * maths::pow (25.0, tone) / modelRate);
        lastTone = tone;
    }

    const double sensitivity = smoothed[sensitivitySlot];

    if (sensitivity != lastSensitivity)
    {
        driveGain = maths::pow (10.0, sensitivity / 20.0);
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
            ringCos[k][m] = maths::cos (theta);
            ringSin[k][m] = maths::sin (theta);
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
        ringR[m] = maths::exp (maths::log (0.001) / (T * modelRate));
        ringKick[m] = (1.0 - ringR[m]) * 6.0;
    }

    lastDecay = decay;
}

//==============================================================================
double ContactVoice::process (double input) noexcept
{
    if (! useWideKernel)
        return stepBaseline (*this, input);

    return useManyRegisters ? stepWideManyRegisters (*this, input) : stepWide (*this, input);
}

void ContactVoice::processBlock (float* samples, float* band, int numSamples) noexcept
{
    if (! useWideKernel)
        stretchBaseline (*this, samples, band, numSamples);
    else if (useManyRegisters)
        stretchWideManyRegisters (*this, samples, band, numSamples);
    else
        stretchWide (*this, samples, band, numSamples);
}

void ContactVoice::processPair (ContactVoice& first, ContactVoice& second, float* samples0, float* band0, float* samples1,
                                float* band1, int numSamples) noexcept
{
    // The shared loop needs both voices at the same point of the coefficient
    // rhythm and on the same instruction set; the processor's voices always are.
    const bool lockstep = first.sampleCounter % 64u == second.sampleCounter % 64u
                          && first.useWideKernel == second.useWideKernel
                          && first.useManyRegisters == second.useManyRegisters;

    if (! lockstep)
    {
        first.processBlock (samples0, band0, numSamples);
        second.processBlock (samples1, band1, numSamples);
    }
    else if (first.useWideKernel && first.useManyRegisters)
    {
        pairWideManyRegisters (first, second, samples0, band0, samples1, band1, numSamples);
    }
    else if (first.useWideKernel)
    {
        pairWide (first, second, samples0, band0, samples1, band1, numSamples);
    }
    else
    {
        pairBaseline (first, second, samples0, band0, samples1, band1, numSamples);
    }
}

//==============================================================================
bool ContactVoice::hasSettledWithin (double threshold) const noexcept
{
    const auto within = [threshold] (const double* values, int count) {
        for (int i = 0; i < count; ++i)
            if (! (std::abs (values[i]) <= threshold))
                return false;
        return true;
    };

    // What only colours the texture decays on its own and never reaches the
    // objects: below the threshold it can be dropped.
    for (const auto* lanes : { previousClippedPenetration, slowPenetration })
        if (! within (lanes, numMaterials))
            return false;

    for (int k = 0; k < 3; ++k)
        if (! within (ringRe[k], numMaterials) || ! within (ringIm[k], numMaterials))
            return false;

    const double colouring[] = { tone1, tone2, dcInput, dcOutput, texturePeak, triggerPeak };
    if (! within (colouring, (int) (sizeof (colouring) / sizeof (colouring[0]))))
        return false;

    // The parameters shape the mechanics: they must have arrived, which with
    // the arithmetic of a smoothing step means one more step changes nothing.
    for (int i = 0; i < numSlots; ++i)
        if (smoothed[i] + (targets[i] - smoothed[i]) * smoothingCoeff != smoothed[i])
            return false;

    // The cross-fade weights may still be on their way (one on its way to 0
    // takes seconds to flush): they only mix the textures, and skipSilence
    // carries them on exactly.

    // What moves the objects must be still, not merely small: near full
    // contact the bouncing is chaotic, and a trace left there would grow into
    // a different texture once sound returns. Decaying values end up where a
    // step no longer changes them (their last change rounds away or flushes),
    // so one more silent step, taken on a copy, shows whether they are there.
    // The objects depend on nothing else that moves, so they stay there.
    ContactVoice next (*this);
    next.process (0.0);

    return std::memcmp (next.objectX, objectX, sizeof (objectX)) == 0 && std::memcmp (next.objectV, objectV, sizeof (objectV)) == 0
           && next.highPass1 == highPass1 && next.highPass2 == highPass2 && next.lowPass1 == lowPass1
           && next.lowPass2 == lowPass2 && next.previousSurface == previousSurface;
}

void ContactVoice::holdAtRest() noexcept
{
    // The objects and the trigger band stay exactly where they came to rest;
    // what only colours the texture goes to 0.
    for (auto* lanes : { previousClippedPenetration, slowPenetration })
        fill (lanes, 0.0);

    for (int k = 0; k < 3; ++k)
    {
        fill (ringRe[k], 0.0);
        fill (ringIm[k], 0.0);
    }

    tone1 = tone2 = dcInput = dcOutput = 0.0;
    texturePeak = triggerPeak = 0.0;
}

void ContactVoice::skipSilence (int numSamples) noexcept
{
    // The grain noise, its follower and the cross-fades, exactly as the sample
    // loop computes them: the follower is not heard at rest, but is the
    // moment contact returns.
    auto state = noiseState;
    double grain[numMaterials], materials[numMaterials], behaviors[4];
    std::copy (grainFollower, grainFollower + numMaterials, grain);
    std::copy (materialWeights, materialWeights + numMaterials, materials);
    std::copy (behaviorWeights, behaviorWeights + 4, behaviors);

    const double aS = smoothingCoeff;
    const auto fading = [aS] (const double* weights, const double* ends) {
        for (int i = 0; i < 4; ++i)
            if (weights[i] + (ends[i] - weights[i]) * aS != weights[i])
                return true;
        return false;
    };
    const bool crossFading = fading (materials, materialTargets) || fading (behaviors, behaviorTargets);

    for (int j = 0; j < numSamples; ++j)
    {
        if (crossFading)
        {
            for (int i = 0; i < 4; ++i)
            {
                materials[i] = materials[i] + (materialTargets[i] - materials[i]) * aS;
                behaviors[i] = behaviors[i] + (behaviorTargets[i] - behaviors[i]) * aS;
            }
        }

        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        const double noise = static_cast<double> (state) * (1.0 / 2147483648.0) - 1.0;

        for (auto& follower : grain)
            follower += (noise - follower) * 0.12;
    }

    noiseState = state;
    std::copy (grain, grain + numMaterials, grainFollower);
    std::copy (materials, materials + numMaterials, materialWeights);
    std::copy (behaviors, behaviors + 4, behaviorWeights);

    // Coefficient updates fall due on the way, but with the parameters
    // arrived they recompute nothing; only the rhythm has to stay in step.
    sampleCounter += (std::uint32_t) numSamples;
}

void ContactVoice::skipSilencePair (ContactVoice& first, ContactVoice& second, int numSamples) noexcept
{
    const auto same = [] (const double* a, const double* b, int count) { return std::memcmp (a, b, sizeof (double) * (size_t) count) == 0; };
    const bool inStep = first.noiseState == second.noiseState && first.sampleCounter == second.sampleCounter
                        && first.smoothingCoeff == second.smoothingCoeff
                        && same (first.grainFollower, second.grainFollower, numMaterials)
                        && same (first.materialWeights, second.materialWeights, numMaterials)
                        && same (first.materialTargets, second.materialTargets, numMaterials)
                        && same (first.behaviorWeights, second.behaviorWeights, 4)
                        && same (first.behaviorTargets, second.behaviorTargets, 4);

    first.skipSilence (numSamples);

    if (! inStep)
    {
        second.skipSilence (numSamples);
        return;
    }

    second.noiseState = first.noiseState;
    second.sampleCounter = first.sampleCounter;
    std::copy (first.grainFollower, first.grainFollower + numMaterials, second.grainFollower);
    std::copy (first.materialWeights, first.materialWeights + numMaterials, second.materialWeights);
    std::copy (first.behaviorWeights, first.behaviorWeights + 4, second.behaviorWeights);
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
