#pragma once

#include <cstdint>

namespace janglebolt
{

/** Parameter snapshot handed to a voice once per block (plain units). */
struct VoiceParameters
{
    double contact = 0.64;
    double tightness = 0.57;
    double weight = 0.36;
    double decay = 420.0;       // milliseconds
    double sensitivity = 0.0;   // dB
    double tone = 0.48;
    double lowEdge = 80.0;      // Hz
    double highEdge = 12000.0;  // Hz
    int material = 0;
    int behavior = 0;
};

/** The contact model of one channel, run at four times the host rate.

    A band of the input drives a saturated surface; four loose objects (one per
    material) hang above it on damped springs, collide with it through a stiff
    one-sided contact spring and ring three resonances each. Buzz, rattle and
    scrape laws turn the collisions into a texture, which is DC-blocked,
    low-passed and saturated. Materials and behaviours are cross-faded, never
    switched, so changing them never clicks. Computes in double precision.
*/
class ContactVoice
{
public:
    ContactVoice() noexcept;

    /** Clamps the snapshot into range and makes it the smoothing target. */
    void setParameters (const VoiceParameters& parameters) noexcept;

    /** Returns to rest for the given model rate (4 x host rate). */
    void reset (double modelRate) noexcept;

    /** One model-rate sample: returns the texture, leaves the trigger band readable. */
    double process (double input) noexcept;

    /** Runs numSamples model-rate samples: samples holds the input and receives
        the texture; band receives the trigger band. Exactly the same numbers
        as calling process for each sample. */
    void processBlock (float* samples, float* band, int numSamples) noexcept;

    /** processBlock for two voices at once (e.g. the two channels), computing
        exactly the same numbers; their work interleaves, which keeps the
        processor busier than one voice's chain of dependent steps can. */
    static void processPair (ContactVoice& first, ContactVoice& second, float* samples0, float* band0, float* samples1,
                             float* band1, int numSamples) noexcept;

    /** True when the voice has come to rest: the objects and the trigger
        band that moves the surface are where one more silent step leaves them
        unchanged, everything that only colours the texture (resonators,
        followers, DC blocker, tone, peak readouts) is within `threshold` of 0,
        and the parameter smoothing has arrived. Meaningful for silent input. */
    bool hasSettledWithin (double threshold) const noexcept;

    /** Holds a settled voice at rest: the objects and the trigger band keep
        their state, what only colours the texture is set to 0. */
    void holdAtRest() noexcept;

    /** What process (0) does numSamples times to a voice held at rest, at a
        fraction of the cost: only the grain noise and its follower, the
        material and behaviour cross-fades and the sample counter move (the
        sound after the rest depends on them). The objects and the trigger
        band stay where they are, and what only colours the texture would stay
        far below the threshold, so it is left at 0. */
    void skipSilence (int numSamples) noexcept;

    /** skipSilence for two voices; when they are in step (as the processor's
        two voices always are) the work is done once and copied. */
    static void skipSilencePair (ContactVoice& first, ContactVoice& second, int numSamples) noexcept;

    double getTriggerBand() const noexcept;
    double getTexturePeak() const noexcept;
    double getTriggerPeak() const noexcept;
    double getSurfacePosition() const noexcept;
    double getObjectPosition() const noexcept;

private:
    friend struct ContactVoiceStep;       // the sample loop, built once per instruction set
    friend struct ContactVoiceTestAccess; // tests only: coefficients, sample counter, kernel choice

    static constexpr int numMaterials = 4;

    void returnMechanismsToRest() noexcept;
    void updateCoefficients() noexcept;
    void updateShapeCoefficients (double tightness, double weight) noexcept;
    void updateDecayCoefficients (double decay) noexcept;

    // The eight continuous parameters sit side by side so they smooth as two lane groups.
    enum Slot { contactSlot, tightnessSlot, weightSlot, decaySlot, sensitivitySlot, toneSlot, lowEdgeSlot, highEdgeSlot, numSlots };

    alignas (32) double targets[numSlots];
    alignas (32) double smoothed[numSlots];

    // Cross-fade weights and their one-hot targets; the fourth behaviour lane stays 0.
    alignas (32) double materialWeights[numMaterials];
    alignas (32) double materialTargets[numMaterials];
    alignas (32) double behaviorWeights[4];
    alignas (32) double behaviorTargets[4];
    int targetMaterial = 0;
    int targetBehavior = 0;

    // Mechanism state, one lane per material.
    alignas (32) double objectX[numMaterials];
    alignas (32) double objectV[numMaterials];
    alignas (32) double previousClippedPenetration[numMaterials];
    alignas (32) double slowPenetration[numMaterials];
    alignas (32) double grainFollower[numMaterials];
    alignas (32) double ringRe[3][numMaterials];
    alignas (32) double ringIm[3][numMaterials];

    // Per-material coefficients.
    alignas (32) double ringCos[3][numMaterials];
    alignas (32) double ringSin[3][numMaterials];
    alignas (32) double ringR[numMaterials];       // all three resonances of a material share one decay
    alignas (32) double ringKick[numMaterials];    // (1 - r) * 6, the collision's push into the phasor
    alignas (32) double omegaSquared[numMaterials];
    alignas (32) double buzzScale[numMaterials];  // 0.25 / (omega + 1): the velocity's share of the buzz
    alignas (32) double damping[numMaterials];
    alignas (32) double contactSpring[numMaterials];

    double modelRate = 192000.0;
    double dt = 1.0 / 192000.0;
    double smoothingCoeff = 0.001;
    double lowCoeff = 0.0, highCoeff = 0.0, toneCoeff = 0.0;
    double dcPole = 0.999, releaseCoeff = 0.999, driveGain = 1.0;

    // The coefficient update only recomputes what its inputs changed; these
    // are the inputs of the last computation (NaN forces a recomputation).
    double lastLowEdge, lastHighEdge, lastTone, lastSensitivity, lastTightness, lastWeight, lastDecay;

    double highPass1 = 0.0, highPass2 = 0.0, lowPass1 = 0.0, lowPass2 = 0.0, triggerBand = 0.0;
    double tone1 = 0.0, tone2 = 0.0, dcInput = 0.0, dcOutput = 0.0, previousSurface = 0.0;
    double texturePeak = 0.0, triggerPeak = 0.0;

    std::uint32_t noiseState = 2654435769u;

    // Unsigned so that it wraps without undefined behaviour; 2^32 is a
    // multiple of 64, so the coefficient rhythm runs on across the wrap.
    std::uint32_t sampleCounter = 0;

    bool useWideKernel = false;
    bool useManyRegisters = false; // the AVX2 kernel built for AVX-512VL's 32 registers
};

} // namespace janglebolt
