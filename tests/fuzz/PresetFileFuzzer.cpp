// Loads arbitrary bytes as a preset file. A failed load must report one of the
// fixed messages and change nothing; a successful one must be one undo step
// that leaves the instance whole and the preset unmodified.

#include "FuzzSupport.h"

#include "state/PresetFiles.h"

using namespace fuzzsupport;
using namespace statetest;

namespace
{
    bool isFixedLoadMessage (const juce::String& message)
    {
        using namespace janglebolt::PresetMessages;

        for (const auto* fixed : { notReadable, notSupported, invalidParameterData, incomplete })
            if (message == fixed)
                return true;

        return false;
    }
} // namespace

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
    static const juce::TemporaryFile presetFile ("janglebolt");

    if (! presetFile.getFile().replaceWithData (data, size))
        fail ("could not write the input file");

    processor.setParameterValue ("weight", processor.getParameterValue ("weight") > 0.5f ? 0.25f : 0.75f);
    const auto before = fingerprint (processor);

    const auto result = processor.loadPresetFile (presetFile.getFile());

    if (result.failed())
    {
        check (isFixedLoadMessage (result.getErrorMessage()), "a failed load reports a fixed message");
        check (fingerprint (processor) == before, "a failed load changed the instance");
        return 0;
    }

    check (Access::undoSteps (processor) <= before.undoSteps + 1, "a load is at most one undo step");
    check (! processor.isPresetModified(), "a loaded preset is not modified");
    checkInstanceIsWhole (processor);
    return 0;
}
