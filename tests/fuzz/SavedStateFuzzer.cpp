// Feeds arbitrary bytes to setStateInformation, as a host with a damaged or
// hostile project would. A rejected block must leave the instance exactly as
// it was; an accepted one must leave it whole, with its history cleared.

#include "FuzzSupport.h"

#include <cmath>

using namespace fuzzsupport;
using namespace statetest;

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    initialiseFramework();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static JangleboltProcessor processor;
    static const bool livedIn = [] { makeLivedInInstance (processor); return true; }();
    (void) livedIn;

    // Markers that only an accepted state changes.
    processor.setParameterValue ("tone", processor.getParameterValue ("tone") > 0.5f ? 0.25f : 0.75f);
    processor.autoGainRestorePending = false;
    processor.listenActive = true;
    const auto before = fingerprint (processor);

    processor.setStateInformation (data, (int) std::min (size, (size_t) std::numeric_limits<int>::max()));

    if (! processor.autoGainRestorePending.load())
    {
        check (fingerprint (processor) == before, "a rejected state changed the instance");
        return 0;
    }

    check (! processor.canUndo() && ! processor.canRedo(), "an accepted state clears the history");
    check (! processor.listenActive.load(), "an accepted state switches Listen off");
    check (std::isfinite (processor.pendingAutoGainDb.load()) && std::abs (processor.pendingAutoGainDb.load()) <= 12.0f,
           "restored auto-gain correction within range");
    check (processor.editorWidth >= 900 && processor.editorWidth <= 1800
               && processor.editorHeight == juce::roundToInt (processor.editorWidth * 0.7),
           "editor size from the width");
    checkInstanceIsWhole (processor);

    // What was accepted saves and restores again unchanged.
    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    processor.autoGainRestorePending = false;
    const auto restored = fingerprint (processor);
    processor.setStateInformation (saved.getData(), (int) saved.getSize());
    check (processor.autoGainRestorePending.load(), "our own saved state is accepted");
    check (processor.captureSnapshot().values == restored.live.values, "our own saved state restores the same sound");
    return 0;
}
