#pragma once

#include "InstanceFingerprint.h"

#include <juce_events/juce_events.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace fuzzsupport
{

/** The framework's message machinery, which the processor's parameter state
    expects, set up once for the whole run. It is never shut down: at exit the
    framework's own statics may already be gone, and the process ends anyway. */
inline void initialiseFramework()
{
    static auto* framework = new juce::ScopedJuceInitialiser_GUI();
    (void) framework;
}

/** Stops the run with a message; libFuzzer keeps the input that caused it. */
[[noreturn]] inline void fail (const char* what)
{
    std::fprintf (stderr, "all-or-nothing rule broken: %s\n", what);
    std::abort();
}

inline void check (bool condition, const char* what)
{
    if (! condition)
        fail (what);
}

/** What every instance must satisfy, whatever was loaded into it. */
inline void checkInstanceIsWhole (JangleboltProcessor& p)
{
    const auto live = p.captureSnapshot();
    check (live.values.size() == (size_t) janglebolt::numParameters, "live sound has all parameters");

    for (const auto value : live.values)
        check (value >= 0.0f && value <= 1.0f, "normalised values stay within 0..1");

    // What the audio thread reads, not the sanitised snapshot.
    for (const auto* id : janglebolt::presetParameterIds)
    {
        const auto plain = p.getParameterValue (id);
        const auto& range = p.getParameterById (id)->getNormalisableRange();
        check (std::isfinite (plain) && plain >= range.start && plain <= range.end, "live plain values within range");
    }

    for (const auto& slot : statetest::Access::slots (p))
    {
        check (slot.values.size() == (size_t) janglebolt::numParameters, "slot has all parameters");

        for (const auto value : slot.values)
            check (value >= 0.0f && value <= 1.0f, "slot values stay within 0..1");
    }

    check (p.palette >= 0 && p.palette <= 5 && p.previousPalette >= 0 && p.previousPalette <= 5, "palette range");
    check (p.getActiveABSlot() == 0 || p.getActiveABSlot() == 1, "active slot");
    check (statetest::Access::transactionDepth (p) == 0, "no transaction left open");
}

} // namespace fuzzsupport
