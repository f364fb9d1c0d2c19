#pragma once

#include "processor/ContactVoice.h"

#include <cstdint>

namespace janglebolt
{

/** A deliberately plain, one-material-at-a-time transcription of the contact
    model, used by the tests as the yardstick for the lane-parallel
    ContactVoice. It computes every law for every material on every sample
    and calls the portable forms of the maths functions the product defines
    (SLEEF's, straight from its header), so it is slow but easy to check line
    by line.
*/
class ReferenceContactVoice
{
public:
    ReferenceContactVoice() noexcept;

    void setParameters (const VoiceParameters& parameters) noexcept;
    void reset (double modelRate) noexcept;
    double process (double input) noexcept;

    double getTriggerBand() const noexcept { return triggerBand; }
    double getTexturePeak() const noexcept { return texturePeak; }
    double getTriggerPeak() const noexcept { return triggerPeak; }
    double getSurfacePosition() const noexcept { return surfacePosition; }
    double getObjectPosition() const noexcept { return objectPosition; }

private:
    void updateCoefficients() noexcept;

    struct Resonator
    {
        double re = 0.0, im = 0.0, cs = 1.0, sn = 0.0, r = 0.99;
    };

    struct Mechanism
    {
        double x = 0.0, v = 0.0;
        double previousClippedPenetration = 0.0;
        double slowFollower = 0.0;
        double grainFollower = 0.0;
        Resonator resonators[3];
    };

    // Targets and smoothed values of the eight continuous parameters.
    double targetContact = 0.64, targetTightness = 0.57, targetWeight = 0.36, targetDecay = 420.0;
    double targetSensitivity = 0.0, targetTone = 0.48, targetLowEdge = 80.0, targetHighEdge = 12000.0;
    int targetMaterial = 0, targetBehavior = 0;

    double contact = 0.64, tightness = 0.57, weight = 0.36, decay = 420.0;
    double sensitivity = 0.0, tone = 0.48, lowEdge = 80.0, highEdge = 12000.0;

    double materialWeights[4] = { 1.0, 0.0, 0.0, 0.0 };
    double behaviorWeights[3] = { 1.0, 0.0, 0.0 };

    Mechanism mechanisms[4];
    double omega[4] = {}, kc[4] = {}, damp[4] = {};

    double modelRate = 192000.0, dt = 1.0 / 192000.0, aS = 0.001;
    double aLow = 0.0, aHigh = 0.0, aTone = 0.0, rDC = 0.999, rRel = 0.999, driveGain = 1.0;

    double h1 = 0.0, h2 = 0.0, l1 = 0.0, l2 = 0.0, triggerBand = 0.0;
    double t1 = 0.0, t2 = 0.0, previousTex = 0.0, previousY = 0.0, previousSurface = 0.0;

    double texturePeak = 0.0, triggerPeak = 0.0, surfacePosition = 0.0, objectPosition = 0.0;

    std::uint32_t noiseState = 2654435769u;
    std::uint32_t counter = 0;
};

} // namespace janglebolt
