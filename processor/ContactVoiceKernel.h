#pragma once

// Private to ContactVoice.cpp: the sample loop of the contact model, written
// once over the lane width and built once per instruction set.

#include "ContactVoice.h"
#include "DoubleLanes.h"
#include "Maths.h"
#include "MathsDispatch.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace janglebolt
{
namespace materialLanes
{
// Wire, Sheet Metal, Wood, Paper.
alignas (32) inline constexpr double outputWeights[4] = { 1.0, 1.2, 0.9, 0.8 };
alignas (32) inline constexpr double grainGains[4] = { 0.45, 0.45, 0.45, 1.8 };
} // namespace materialLanes

/** How the mechanism pass keeps its accelerations, speeds and positions in
    range: with lanes::clamp, or (AVX-512 builds) with lanes::clampMagnitude,
    which takes one step where clamp takes two. The values it limits are
    always numbers (they are made from the conditioned input, finite
    coefficients and state that was limited the sample before), and for
    numbers both give the same bits. The pass is a chain of dependent steps
    from one sample's position to the next, three of them limits, so the
    shorter form sets a faster pace. */
struct ClampLimits
{
    template <typename V>
    static JANGLEBOLT_LANES_INLINE V apply (const V& v, double limit) noexcept
    {
        return lanes::clamp (v, -limit, limit);
    }
};

#if JANGLEBOLT_HAS_AVX_LANES && ! defined (__clang__)
struct MagnitudeLimits
{
    static JANGLEBOLT_LANES_INLINE lanes::Double4 apply (const lanes::Double4& v, double limit) noexcept
    {
        return lanes::clampMagnitude (v, limit);
    }
};
#else
using MagnitudeLimits = ClampLimits; // the one-step form is written for GCC on x86-64 only
#endif

/*  A stretch of samples runs in segments that end where the coefficients are
    next recomputed (every 64 samples), and each segment in four passes:

    1. inputs:    parameter smoothing, trigger band, grain noise;
    2. surface:   the saturated surface and its speed (tanh for several samples per call);
    3. mechanism: the four bouncing objects and their rings;
    4. texture:   material sum, DC blocker, tone filter and output saturation.

    The surface does not depend on the mechanism, and the mechanism does not
    depend on the texture, so the passes only reorder independent work: every
    value is computed by the same operations in the same order as sample by
    sample. What it buys is short loops whose state stays in registers, a
    mechanism loop free of library calls (which would spill the lanes every
    sample), and the output saturation evaluated for several samples at once.

    V is Double2 (baseline SSE2) or Double4 (AVX2); the lanes are materials
    everywhere except the output saturation, where they are samples.
*/
struct ContactVoiceStep
{
    static constexpr int maxSegment = 64;

    /** Per-sample values handed from one pass to the next. */
    struct Segment
    {
        alignas (32) double band[maxSegment];
        alignas (32) double reach[maxSegment];        // first the rest gap, then the surface's reach
        alignas (32) double surfaceSpeed[maxSegment];
        alignas (32) double noise[maxSegment];
        alignas (32) double materialWeights[maxSegment][4];
        alignas (32) double behaviorWeights[maxSegment][4];
        alignas (32) double shares[maxSegment][4];    // each material's weighted texture
        alignas (32) double saturatorInput[maxSegment];
        // The scrape's parts, from the mechanism pass to finishScrape().
        alignas (32) double scrapeArgument[maxSegment][4];   // 0.002 * sliding speed, then its tanh
        alignas (32) double scrapeContact[maxSegment][4];
        alignas (32) double scrapeGrain[maxSegment][4];
        alignas (32) double scrapeRing[maxSegment][4];
        alignas (32) double blendBeforeScrape[maxSegment][4];
        bool scrapeTouching[maxSegment][4];
        // The scrape arguments that reach the texture, gathered for one tanh call, and where each came from.
        alignas (32) double heardScrapeArgument[maxSegment * 4];
        std::int16_t heardScrape[maxSegment * 4];
    };

    /** Samples until (and including) the next coefficient update. */
    static int segmentLength (std::uint32_t sampleCounter, int remaining) noexcept
    {
        return std::min (remaining, maxSegment - (int) (sampleCounter % (std::uint32_t) maxSegment));
    }

    //==============================================================================
    /** The smoothed parameters and cross-fade weights, held in registers for a pass. */
    template <typename V>
    struct Smoothing
    {
        static constexpr int groups = 4 / lanes::width<V>;
        V parameters[2 * groups], materials[groups], behaviors[groups];

        JANGLEBOLT_LANES_INLINE void loadFrom (const ContactVoice& voice) noexcept
        {
            for (int g = 0; g < groups; ++g)
            {
                const int i = g * lanes::width<V>;
                parameters[g] = lanes::load<V> (voice.smoothed + i);
                parameters[groups + g] = lanes::load<V> (voice.smoothed + 4 + i);
                materials[g] = lanes::load<V> (voice.materialWeights + i);
                behaviors[g] = lanes::load<V> (voice.behaviorWeights + i);
            }
        }

        JANGLEBOLT_LANES_INLINE void storeTo (ContactVoice& voice) const noexcept
        {
            for (int g = 0; g < groups; ++g)
            {
                const int i = g * lanes::width<V>;
                lanes::store (voice.smoothed + i, parameters[g]);
                lanes::store (voice.smoothed + 4 + i, parameters[groups + g]);
                lanes::store (voice.materialWeights + i, materials[g]);
                lanes::store (voice.behaviorWeights + i, behaviors[g]);
            }
        }

        static JANGLEBOLT_LANES_INLINE V approach (const V& current, const double* target, double coefficient) noexcept
        {
            return current + (lanes::load<V> (target) - current) * coefficient;
        }

        JANGLEBOLT_LANES_INLINE void step (const ContactVoice& voice) noexcept
        {
            const double aS = voice.smoothingCoeff;

            for (int g = 0; g < groups; ++g)
            {
                const int i = g * lanes::width<V>;
                parameters[g] = approach (parameters[g], voice.targets + i, aS);
                parameters[groups + g] = approach (parameters[groups + g], voice.targets + 4 + i, aS);
                materials[g] = approach (materials[g], voice.materialTargets + i, aS);
                behaviors[g] = approach (behaviors[g], voice.behaviorTargets + i, aS);
            }
        }

        /** True when every lane holds the same bits as in `other`. */
        JANGLEBOLT_LANES_INLINE bool sameAs (const Smoothing& other) const noexcept
        {
            using Bits = lanes::BitsOf<V>;
            Bits differ {};

            for (int g = 0; g < groups; ++g)
            {
                differ |= (Bits) parameters[g] ^ (Bits) other.parameters[g];
                differ |= (Bits) parameters[groups + g] ^ (Bits) other.parameters[groups + g];
                differ |= (Bits) materials[g] ^ (Bits) other.materials[g];
                differ |= (Bits) behaviors[g] ^ (Bits) other.behaviors[g];
            }

            for (int i = 0; i < lanes::width<V>; ++i)
                if (differ[i] != 0)
                    return false;

            return true;
        }

        JANGLEBOLT_LANES_INLINE double contact() const noexcept { return parameters[0][(int) ContactVoice::contactSlot]; }
    };

    //==============================================================================
    /** Pass 1, first part: the smoothing step of the segment's first sample
        and the coefficient update when it is due. Sets `arrived` when the
        parameters and cross-fades have arrived: a step then leaves every value
        with exactly the bits it had (its change rounds away), and so does
        every later step towards the same targets with the same coefficient,
        so the rest of the segment can leave them where they are. */
    template <typename V>
    static JANGLEBOLT_LANES_INLINE Smoothing<V> startSegment (ContactVoice& voice, int length, bool& arrived) noexcept
    {
        Smoothing<V> smoothing;
        smoothing.loadFrom (voice);
        smoothing.step (voice);

        if (voice.sampleCounter % (std::uint32_t) maxSegment == 0u)
        {
            smoothing.storeTo (voice);
            voice.updateCoefficients();
        }

        voice.sampleCounter += (std::uint32_t) length;

        Smoothing<V> next = smoothing;
        next.step (voice);
        arrived = next.sameAs (smoothing);
        return smoothing;
    }

    /** Pass 1, per sample: the smoothing and what the later passes read of it. */
    template <typename V>
    static JANGLEBOLT_LANES_INLINE void smoothSample (const ContactVoice& voice, Smoothing<V>& smoothing, bool arrived,
                                                     Segment& segment, int j) noexcept
    {
        if (j > 0 && ! arrived)
            smoothing.step (voice);

        const double openness = 1.0 - smoothing.contact();
        segment.reach[j] = 1.15 * (openness * openness);

        for (int g = 0; g < Smoothing<V>::groups; ++g)
        {
            lanes::store (segment.materialWeights[j] + g * lanes::width<V>, smoothing.materials[g]);
            lanes::store (segment.behaviorWeights[j] + g * lanes::width<V>, smoothing.behaviors[g]);
        }
    }

    /** xorshift32: one grain-noise value per sample, shared by all materials. */
    static JANGLEBOLT_LANES_INLINE double nextNoise (std::uint32_t& state) noexcept
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return static_cast<double> (state) * (1.0 / 2147483648.0) - 1.0;
    }

    /** Pass 1. Runs the smoothing (and the coefficient update at the start of
        the segment when it is due), the trigger band and the grain noise. */
    template <typename V, typename Sample>
    static JANGLEBOLT_LANES_INLINE void runInputs (ContactVoice& voice, Segment& segment, const Sample* input, Sample* bandOutput,
                                                  int length) noexcept
    {
        bool arrived;
        Smoothing<V> smoothing = startSegment<V> (voice, length, arrived);

        const double aLow = voice.lowCoeff;
        const double aHigh = voice.highCoeff;
        const double release = voice.releaseCoeff;
        double highPass1 = voice.highPass1, highPass2 = voice.highPass2;
        double lowPass1 = voice.lowPass1, lowPass2 = voice.lowPass2;
        double peak = voice.triggerPeak;
        auto state = voice.noiseState;

        for (int j = 0; j < length; ++j)
        {
            smoothSample (voice, smoothing, arrived, segment, j);

            double x = (double) input[j];

            if (! std::isfinite (x))
                x = 0.0;

            x = std::min (std::max (x, -16.0), 16.0);

            // Two one-pole high-passes, then two one-pole low-passes.
            highPass1 += (x - highPass1) * aLow;
            double u = x - highPass1;
            highPass2 += (u - highPass2) * aLow;
            u = u - highPass2;
            lowPass1 += (u - lowPass1) * aHigh;
            lowPass2 += (lowPass1 - lowPass2) * aHigh;
            const double b = lowPass2;
            segment.band[j] = b;
            bandOutput[j] = (Sample) b;
            peak = std::max (peak * release, std::abs (b));

            segment.noise[j] = nextNoise (state);
        }

        smoothing.storeTo (voice);
        voice.highPass1 = highPass1;
        voice.highPass2 = highPass2;
        voice.lowPass1 = lowPass1;
        voice.lowPass2 = lowPass2;
        voice.triggerBand = lowPass2;
        voice.triggerPeak = peak;
        voice.noiseState = state;
    }

    /** Pass 1 for the two voices of a pair. Each voice's trigger-band filters
        and peak follower take one lane of a two-lane vector, with runInputs'
        operations in runInputs' order: each sample's filters wait for the last
        sample's, and the two voices' waits now overlap in one instruction
        stream instead of following each other. Voices in step (the
        processor's two always are) share one noise sequence, drawn once. */
    template <typename V>
    static JANGLEBOLT_LANES_INLINE void runInputsPair (ContactVoice& first, ContactVoice& second, Segment& segment0,
                                                      Segment& segment1, const float* input0, const float* input1,
                                                      float* band0, float* band1, int length) noexcept
    {
        using Pair = lanes::Double2;
        bool arrived0, arrived1;
        Smoothing<V> smoothing0 = startSegment<V> (first, length, arrived0);
        Smoothing<V> smoothing1 = startSegment<V> (second, length, arrived1);

        const Pair aLow { first.lowCoeff, second.lowCoeff };
        const Pair aHigh { first.highCoeff, second.highCoeff };
        const Pair release { first.releaseCoeff, second.releaseCoeff };
        Pair highPass1 { first.highPass1, second.highPass1 }, highPass2 { first.highPass2, second.highPass2 };
        Pair lowPass1 { first.lowPass1, second.lowPass1 }, lowPass2 { first.lowPass2, second.lowPass2 };
        Pair peak { first.triggerPeak, second.triggerPeak };
        const bool sharedNoise = first.noiseState == second.noiseState;
        auto state0 = first.noiseState, state1 = second.noiseState;

        for (int j = 0; j < length; ++j)
        {
            smoothSample (first, smoothing0, arrived0, segment0, j);
            smoothSample (second, smoothing1, arrived1, segment1, j);

            // std::isfinite, then std::min (std::max (x, -16), 16): the lane
            // minimum and maximum return their second operand on a tie, as
            // std::min and std::max return their first.
            Pair x { (double) input0[j], (double) input1[j] };
            x = lanes::select<Pair> (lanes::abs (x) <= std::numeric_limits<double>::max(), x, lanes::splat<Pair> (0.0));
            x = lanes::min (lanes::splat<Pair> (16.0), lanes::max (lanes::splat<Pair> (-16.0), x));

            highPass1 += (x - highPass1) * aLow;
            Pair u = x - highPass1;
            highPass2 += (u - highPass2) * aLow;
            u = u - highPass2;
            lowPass1 += (u - lowPass1) * aHigh;
            lowPass2 += (lowPass1 - lowPass2) * aHigh;
            segment0.band[j] = lowPass2[0];
            segment1.band[j] = lowPass2[1];
            band0[j] = (float) lowPass2[0];
            band1[j] = (float) lowPass2[1];
            peak = lanes::max (lanes::abs (lowPass2), peak * release);

            const double noise0 = nextNoise (state0);
            segment0.noise[j] = noise0;
            segment1.noise[j] = sharedNoise ? noise0 : nextNoise (state1);
        }

        smoothing0.storeTo (first);
        smoothing1.storeTo (second);

        ContactVoice* voices[] = { &first, &second };

        for (int i = 0; i < 2; ++i)
        {
            voices[i]->highPass1 = highPass1[i];
            voices[i]->highPass2 = highPass2[i];
            voices[i]->lowPass1 = lowPass1[i];
            voices[i]->lowPass2 = lowPass2[i];
            voices[i]->triggerBand = lowPass2[i];
            voices[i]->triggerPeak = peak[i];
        }

        first.noiseState = state0;
        second.noiseState = sharedNoise ? state0 : state1;
    }

    //==============================================================================
    /** The saturated surface 0.86 * tanh (drive * band) of a segment into
        shaped, many samples per library call: tanh depends on its argument
        alone, so each sample gets its own value. */
    static JANGLEBOLT_LANES_INLINE void shapeSurface (const double* band, double drive, double* shaped, int length) noexcept
    {
        bool silent = true;

        for (int j = 0; j < length; ++j)
        {
            shaped[j] = drive * band[j];
            silent = silent && shaped[j] == 0.0;
        }

        // tanh (+-0) is +-0, so a silent band needs no library call.
        if (! silent)
            maths::tanhInPlace (shaped, length);

        for (int j = 0; j < length; ++j)
            shaped[j] = 0.86 * shaped[j];
    }

    /** Pass 2. The surface position, its speed and its reach towards the
        objects. The shaped surface waits in the speed array until the speed
        takes its place. */
    template <typename V>
    static JANGLEBOLT_LANES_INLINE void runSurface (ContactVoice& voice, Segment& segment, int length) noexcept
    {
        const double rate = voice.modelRate;
        double previous = voice.previousSurface;

        shapeSurface (segment.band, 3.4 * voice.driveGain, segment.surfaceSpeed, length);

        for (int j = 0; j < length; ++j)
        {
            const double s = segment.surfaceSpeed[j];
            segment.surfaceSpeed[j] = std::min (std::max ((s - previous) * rate, -24000.0), 24000.0);
            segment.reach[j] = s - segment.reach[j];
            previous = s;
        }

        voice.previousSurface = previous;
    }

    /** Pass 2 for the two voices of a pair: runSurface's steps for each, in
        one lane each of a two-lane vector. The second voice takes the first's
        surface when its input is the same (a mono source on both channels). */
    template <typename V>
    static JANGLEBOLT_LANES_INLINE void runSurfacePair (ContactVoice& first, ContactVoice& second, Segment& segment0,
                                                       Segment& segment1, int length) noexcept
    {
        using Pair = lanes::Double2;
        const double drive0 = 3.4 * first.driveGain;
        const double drive1 = 3.4 * second.driveGain;
        const Pair rate { first.modelRate, second.modelRate };
        Pair previous { first.previousSurface, second.previousSurface };

        shapeSurface (segment0.band, drive0, segment0.surfaceSpeed, length);
        if (drive1 == drive0 && std::equal (segment0.band, segment0.band + length, segment1.band))
            std::copy (segment0.surfaceSpeed, segment0.surfaceSpeed + length, segment1.surfaceSpeed);
        else
            shapeSurface (segment1.band, drive1, segment1.surfaceSpeed, length);

        for (int j = 0; j < length; ++j)
        {
            const Pair s { segment0.surfaceSpeed[j], segment1.surfaceSpeed[j] };

            // std::min (std::max (y, -24000), 24000), operands swapped for the lane forms.
            const Pair speed = lanes::min (lanes::splat<Pair> (24000.0), lanes::max (lanes::splat<Pair> (-24000.0), (s - previous) * rate));
            segment0.surfaceSpeed[j] = speed[0];
            segment1.surfaceSpeed[j] = speed[1];
            segment0.reach[j] = s[0] - segment0.reach[j];
            segment1.reach[j] = s[1] - segment1.reach[j];
            previous = s;
        }

        first.previousSurface = previous[0];
        second.previousSurface = previous[1];
    }

    //==============================================================================
    /** Pass 3. The four mechanisms, one lane per material, held in registers. */
    template <typename V, typename Limits>
    struct Mechanisms
    {
        static constexpr int groups = 4 / lanes::width<V>;
        V position[groups], velocity[groups], previousPc[groups], slow[groups], grain[groups];
        V ringRe[3][groups], ringIm[3][groups];

        JANGLEBOLT_LANES_INLINE void loadFrom (const ContactVoice& voice) noexcept
        {
            using lanes::load;

            for (int g = 0; g < groups; ++g)
            {
                const int m = g * lanes::width<V>;
                position[g] = load<V> (voice.objectX + m);
                velocity[g] = load<V> (voice.objectV + m);
                previousPc[g] = load<V> (voice.previousClippedPenetration + m);
                slow[g] = load<V> (voice.slowPenetration + m);
                grain[g] = load<V> (voice.grainFollower + m);

                for (int k = 0; k < 3; ++k)
                {
                    ringRe[k][g] = load<V> (voice.ringRe[k] + m);
                    ringIm[k][g] = load<V> (voice.ringIm[k] + m);
                }
            }
        }

        JANGLEBOLT_LANES_INLINE void storeTo (ContactVoice& voice) const noexcept
        {
            using lanes::store;

            for (int g = 0; g < groups; ++g)
            {
                const int m = g * lanes::width<V>;
                store (voice.objectX + m, position[g]);
                store (voice.objectV + m, velocity[g]);
                store (voice.previousClippedPenetration + m, previousPc[g]);
                store (voice.slowPenetration + m, slow[g]);
                store (voice.grainFollower + m, grain[g]);

                for (int k = 0; k < 3; ++k)
                {
                    store (voice.ringRe[k] + m, ringRe[k][g]);
                    store (voice.ringIm[k] + m, ringIm[k][g]);
                }
            }
        }

        /** Advances every material by sample j and leaves its weighted texture in the segment. */
        JANGLEBOLT_LANES_INLINE void advance (const ContactVoice& voice, Segment& segment, int j) noexcept
        {
            using namespace lanes;

            const double dt = voice.dt;
            const double reach = segment.reach[j];
            const double surfaceSpeed = segment.surfaceSpeed[j];
            const double noise = segment.noise[j];
            const double buzzWeight = segment.behaviorWeights[j][0];
            const double rattleWeight = segment.behaviorWeights[j][1];
            const double scrapeWeight = segment.behaviorWeights[j][2];
            const V zero = splat<V> (0.0);

            for (int g = 0; g < groups; ++g)
            {
                const int m = g * width<V>;

                // Every material keeps moving whatever its weight.
                V x = position[g];
                V v = velocity[g];

                const V d = reach - x;
                V p = select<V> (d < splat<V> (0.012), d * d / 0.024, d - 0.006);
                p = select<V> (d <= zero, zero, p);

                const V acceleration = Limits::apply (-load<V> (voice.omegaSquared + m) * x - load<V> (voice.damping + m) * v
                                                          + load<V> (voice.contactSpring + m) * p,
                                                      1.0e9);
                v = Limits::apply (v + acceleration * dt, 24000.0);
                x = Limits::apply (x + v * dt, 3.0);
                velocity[g] = v;
                position[g] = x;

                const V pc = min (p, splat<V> (2.0));
                const V penetrationRate = Limits::apply ((pc - previousPc[g]) * 24.0, 2.0);
                previousPc[g] = pc;

                slow[g] += (pc - slow[g]) * 0.0005;
                grain[g] += (noise - grain[g]) * 0.12;

                // Three decaying phasors per material, kicked by the penetration rate.
                const V r = load<V> (voice.ringR + m);
                const V kick = load<V> (voice.ringKick + m) * penetrationRate;
                V ringSum = zero;

                for (int k = 0; k < 3; ++k)
                {
                    const V re = ringRe[k][g];
                    const V im = ringIm[k][g];
                    const V cs = load<V> (voice.ringCos[k] + m);
                    const V sn = load<V> (voice.ringSin[k] + m);
                    const V newIm = r * (sn * re + cs * im);
                    const V newRe = r * (cs * re - sn * im) + kick;
                    ringRe[k][g] = newRe;
                    ringIm[k][g] = newIm;
                    ringSum += newIm;
                }

                // A law whose weight is exactly 0 adds exactly nothing, so it is skipped.
                V blend = zero;

                if (buzzWeight != 0.0)
                {
                    const V buzzDrive = v * load<V> (voice.buzzScale + m) + 1.4 * (pc - slow[g]);
                    blend += buzzWeight * (0.55 * ringSum + buzzDrive);
                }

                if (rattleWeight != 0.0)
                    blend += rattleWeight * (2.2 * ringSum + 0.6 * penetrationRate);

                if (scrapeWeight != 0.0)
                {
                    // The scrape needs a tanh, which would spill the lanes here: its parts wait in
                    // the segment for finishScrape(), which adds the scrape as the last term of the
                    // blend, as it would be here. Its drive is scaled by the penetration, so without
                    // contact it is 0 and is left out.
                    const bool touching = anyNonZero (pc);
                    store (segment.scrapeRing[j] + m, 0.25 * ringSum);
                    store (segment.blendBeforeScrape[j] + m, blend);

                    for (int i = 0; i < width<V>; ++i)
                        segment.scrapeTouching[j][m + i] = touching;

                    if (touching)
                    {
                        const V sliding = surfaceSpeed - v;
                        store (segment.scrapeArgument[j] + m, 0.002 * sliding);
                        store (segment.scrapeContact[j] + m, pc);
                        store (segment.scrapeGrain[j] + m,
                               load<V> (materialLanes::grainGains + m) * grain[g] * min (splat<V> (1.0), 0.002 * abs (sliding)));
                    }
                    continue;
                }

                store (segment.shares[j] + m,
                       load<V> (segment.materialWeights[j] + m) * load<V> (materialLanes::outputWeights + m) * blend);
            }
        }
    };

    /** Adds the scrape to the blend of every sample of the segment that has
        it, with one array call for all its tanh, and leaves the weighted
        texture in the segment. */
    template <typename V>
    static JANGLEBOLT_LANES_INLINE void finishScrape (Segment& segment, int length) noexcept
    {
        using namespace lanes;

        int first = 0;
        while (first < length && segment.behaviorWeights[first][2] == 0.0)
            ++first;

        if (first == length)
            return;

        // Only the lanes whose scrape can reach the texture take a tanh, in one
        // array call. A lane that is not touching adds no scrape drive. A lane
        // whose material weight is exactly 0 adds a zero to the material sum
        // whatever its scrape, and since that sum starts at +0 not even the
        // zero's sign shows; once a cross-fade has settled, that is three
        // materials of four.
        int count = 0;

        for (int j = first; j < length; ++j)
        {
            if (segment.behaviorWeights[j][2] == 0.0)
                continue;

            for (int m = 0; m < ContactVoice::numMaterials; ++m)
            {
                if (segment.scrapeTouching[j][m] && segment.materialWeights[j][m] != 0.0)
                {
                    segment.heardScrape[count] = (std::int16_t) (4 * j + m);
                    segment.heardScrapeArgument[count++] = segment.scrapeArgument[j][m];
                }
            }
        }

        maths::tanhInPlace (segment.heardScrapeArgument, count);

        for (int k = 0; k < count; ++k)
            segment.scrapeArgument[segment.heardScrape[k] / 4][segment.heardScrape[k] % 4] = segment.heardScrapeArgument[k];

        for (int j = first; j < length; ++j)
        {
            const double scrapeWeight = segment.behaviorWeights[j][2];
            if (scrapeWeight == 0.0)
                continue;

            for (int m = 0; m < 4; m += width<V>)
            {
                V scrape = load<V> (segment.scrapeRing[j] + m);

                if (segment.scrapeTouching[j][m])
                    scrape += load<V> (segment.scrapeContact[j] + m)
                              * (0.65 * load<V> (segment.scrapeArgument[j] + m) + load<V> (segment.scrapeGrain[j] + m));

                const V blend = load<V> (segment.blendBeforeScrape[j] + m) + scrapeWeight * scrape;
                store (segment.shares[j] + m,
                       load<V> (segment.materialWeights[j] + m) * load<V> (materialLanes::outputWeights + m) * blend);
            }
        }
    }

    //==============================================================================
    /** Pass 4. Sums the materials in order, DC-blocks, low-passes and saturates.
        Held as state with a per-sample and a per-group step, so that the two
        voices of a pair can take turns in one loop: the filters and the peak
        follower are short chains of dependent steps, and two side by side
        keep the processor busier than one. */
    template <typename V, typename Sample>
    struct Texture
    {
        static constexpr int w = lanes::width<V>;
        const double dcPole, aTone, release;
        double dcInput, dcOutput, tone1, tone2, peak;

        explicit JANGLEBOLT_LANES_INLINE Texture (const ContactVoice& voice) noexcept
            : dcPole (voice.dcPole), aTone (voice.toneCoeff), release (voice.releaseCoeff), dcInput (voice.dcInput),
              dcOutput (voice.dcOutput), tone1 (voice.tone1), tone2 (voice.tone2), peak (voice.texturePeak)
        {
        }

        JANGLEBOLT_LANES_INLINE void storeTo (ContactVoice& voice) const noexcept
        {
            voice.dcInput = dcInput;
            voice.dcOutput = dcOutput;
            voice.tone1 = tone1;
            voice.tone2 = tone2;
            voice.texturePeak = peak;
        }

        JANGLEBOLT_LANES_INLINE void filter (Segment& segment, int j) noexcept
        {
            double tex = 0.0;

            for (int m = 0; m < ContactVoice::numMaterials; ++m)
                tex += segment.shares[j][m];

            const double y = tex - dcInput + dcPole * dcOutput;
            dcInput = tex;
            dcOutput = y;

            tone1 += (y - tone1) * aTone;
            tone2 += (tone1 - tone2) * aTone;
            segment.saturatorInput[j] = 1.7 * tone2;
        }

        /** The saturation has no state, so its lanes take consecutive samples;
            the caller pads the segment's saturator input to a whole group. */
        static JANGLEBOLT_LANES_INLINE int pad (Segment& segment, int length) noexcept
        {
            const int padded = (length + w - 1) / w * w;
            std::fill (segment.saturatorInput + length, segment.saturatorInput + padded, 0.0);
            return padded;
        }

        /** tanh of the whole segment's saturator input, in place, before saturate(). */
        static JANGLEBOLT_LANES_INLINE void shape (Segment& segment, int padded) noexcept
        {
            maths::tanhInPlace (segment.saturatorInput, padded);
        }

        /** Saturates the group of samples starting at j, once shape() has run. */
        JANGLEBOLT_LANES_INLINE void saturate (const Segment& segment, Sample* output, int j, int length) noexcept
        {
            const V texture = 0.65 * lanes::load<V> (segment.saturatorInput + j);
            const V magnitude = lanes::abs (texture);

            // Non-finite texture is written as 0 (a NaN fails the comparison too).
            const V written = lanes::select<V> (magnitude <= std::numeric_limits<double>::max(), texture, lanes::splat<V> (0.0));
            const int count = std::min (w, length - j);

            for (int i = 0; i < count; ++i)
                peak = std::max (peak * release, magnitude[i]);

            // A whole group converts and stores at once.
            if (count == w)
            {
                for (int i = 0; i < w; ++i)
                    output[j + i] = (Sample) written[i];
            }
            else
            {
                for (int i = 0; i < count; ++i)
                    output[j + i] = (Sample) written[i];
            }
        }
    };

    template <typename V, typename Sample>
    static JANGLEBOLT_LANES_INLINE void runTexture (ContactVoice& voice, Segment& segment, Sample* output, int length) noexcept
    {
        Texture<V, Sample> texture (voice);

        for (int j = 0; j < length; ++j)
            texture.filter (segment, j);

        const int padded = Texture<V, Sample>::pad (segment, length);
        Texture<V, Sample>::shape (segment, padded);

        for (int j = 0; j < padded; j += lanes::width<V>)
            texture.saturate (segment, output, j, length);

        texture.storeTo (voice);
    }

    //==============================================================================
    /** One segment of one voice: samples holds the input and receives the texture. */
    template <typename V, typename Limits = ClampLimits, typename Sample>
    static JANGLEBOLT_LANES_INLINE void runSegment (ContactVoice& voice, Segment& segment, Sample* samples, Sample* band,
                                                   int length) noexcept
    {
        runInputs<V> (voice, segment, samples, band, length);
        runSurface<V> (voice, segment, length);

        Mechanisms<V, Limits> mechanisms;
        mechanisms.loadFrom (voice);

        for (int j = 0; j < length; ++j)
            mechanisms.advance (voice, segment, j);

        mechanisms.storeTo (voice);
        finishScrape<V> (segment, length);
        runTexture<V> (voice, segment, samples, length);
    }

    template <typename V, typename Limits = ClampLimits>
    static JANGLEBOLT_LANES_INLINE void runStretch (ContactVoice& voice, float* samples, float* band, int numSamples) noexcept
    {
        Segment segment;

        for (int done = 0; done < numSamples;)
        {
            const int length = segmentLength (voice.sampleCounter, numSamples - done);
            runSegment<V, Limits> (voice, segment, samples + done, band + done, length);
            done += length;
        }
    }

    /** Two voices whose segments line up: their mechanisms advance in one loop,
        so the two independent chains of dependent operations overlap. */
    template <typename V, typename Limits = ClampLimits>
    static JANGLEBOLT_LANES_INLINE void runPair (ContactVoice& first, ContactVoice& second, float* samples0, float* band0,
                                                float* samples1, float* band1, int numSamples) noexcept
    {
        Segment segment0, segment1;

        for (int done = 0; done < numSamples;)
        {
            const int length = segmentLength (first.sampleCounter, numSamples - done);

            runInputsPair<V> (first, second, segment0, segment1, samples0 + done, samples1 + done, band0 + done, band1 + done,
                              length);
            runSurfacePair<V> (first, second, segment0, segment1, length);

            Mechanisms<V, Limits> mechanisms0, mechanisms1;
            mechanisms0.loadFrom (first);
            mechanisms1.loadFrom (second);

            for (int j = 0; j < length; ++j)
            {
                mechanisms0.advance (first, segment0, j);
                mechanisms1.advance (second, segment1, j);
            }

            mechanisms0.storeTo (first);
            mechanisms1.storeTo (second);
            finishScrape<V> (segment0, length);
            finishScrape<V> (segment1, length);

            Texture<V, float> texture0 (first), texture1 (second);

            for (int j = 0; j < length; ++j)
            {
                texture0.filter (segment0, j);
                texture1.filter (segment1, j);
            }

            const int padded = Texture<V, float>::pad (segment0, length);
            Texture<V, float>::pad (segment1, length);
            Texture<V, float>::shape (segment0, padded);
            Texture<V, float>::shape (segment1, padded);

            for (int j = 0; j < padded; j += lanes::width<V>)
            {
                texture0.saturate (segment0, samples0 + done, j, length);
                texture1.saturate (segment1, samples1 + done, j, length);
            }

            texture0.storeTo (first);
            texture1.storeTo (second);
            done += length;
        }
    }
};

} // namespace janglebolt
