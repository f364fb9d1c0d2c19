#pragma once

#include "processor/JangleboltProcessor.h"

/** Reaches the processor's signal-path switches that hosts never touch, so
    that tests can compare its fast paths with the plain ones. */
class JangleboltProcessorTestAccess
{
public:
    /** Makes the next blocks use the framework's oversampler instead of the
        exact twin (call after prepareToPlay). */
    static void useFrameworkOversampler (JangleboltProcessor& p) { p.useExactOversampler = false; }
    static bool usesExactOversampler (const JangleboltProcessor& p) { return p.useExactOversampler; }

    /** Keeps the model running through silence, as it did before it could rest. */
    static void neverRest (JangleboltProcessor& p) { p.restAllowed = false; }
    static bool isResting (const JangleboltProcessor& p) { return p.modelResting; }
};
