#include "state/PresetNavigation.h"
#include "state/UntrustedNumbers.h"

#include "processor/JangleboltProcessor.h"
#include "state/FactoryPresets.h"
#include "state/PresetFiles.h"
#include "state/SavedStateReader.h"

#include <cmath>

using namespace janglebolt;

namespace
{
    /** Values closer than this count as the preset's own: the reference is
        stored with 9 decimals, and the editor moves in much coarser steps. */
    constexpr double presetMatchTolerance = 1.0e-6;

    juce::StringArray referenceFields (const juce::String& reference)
    {
        return juce::StringArray::fromTokens (reference, ",", "");
    }
} // namespace

bool JangleboltProcessor::isPresetModified() const
{
    const juce::ScopedLock lock (stateLock);

    // The answer is a function of the live preset values and the stored
    // reference alone; while both are as last time, so is the answer.
    std::array<float, numPresetParameters> values;
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = parameters.getParameter (presetParameterIds[i])->getValue();
    const auto storedReference = parameters.state.getProperty (StateIds::presetReference, juce::String()).toString();

    auto& last = lastPresetModifiedAnswer;
    if (last.valid && last.values == values && last.storedReference == storedReference)
        return last.modified;

    const auto current = referenceFields (makePresetReference());
    const auto stored = referenceFields (storedReference);

    bool modified = current.size() != stored.size();
    for (int i = 0; ! modified && i < current.size(); ++i)
        modified = ! (std::abs (readUntrustedDouble (current[i]) - readUntrustedDouble (stored[i])) <= presetMatchTolerance);

    last = { values, storedReference, modified, true };
    return modified;
}

namespace janglebolt
{

int factoryPresetIndexAfterStep (const juce::String& currentPresetName, int direction)
{
    const auto base = juce::jmax (0, factoryPresetNames.indexOf (currentPresetName));
    return ((base + direction) % numFactoryPresets + numFactoryPresets) % numFactoryPresets;
}

juce::Array<juce::File> listUserPresetFiles (const juce::File& userPresetsFolder)
{
    auto files = userPresetsFolder.findChildFiles (juce::File::findFiles,
                                                   false,
                                                   juce::String ("*.") + presetFileExtension);

    struct ByPathIgnoringCase
    {
        static int compareElements (const juce::File& a, const juce::File& b)
        {
            return a.getFullPathName().compareIgnoreCase (b.getFullPathName());
        }
    };

    ByPathIgnoringCase comparator;
    files.sort (comparator);
    return files;
}

} // namespace janglebolt
