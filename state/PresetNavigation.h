#pragma once

#include <juce_core/juce_core.h>

namespace janglebolt
{

/** Index of the factory preset that previous (-1) or next (+1) loads. A
    preset that is not a factory one (compared exactly, case-sensitively) is
    stepped from as if it were the first factory preset. */
int factoryPresetIndexAfterStep (const juce::String& currentPresetName, int direction);

/** The ".janglebolt" files directly inside the folder (no subfolders),
    sorted by full path ignoring case. Empty when the folder is missing. */
juce::Array<juce::File> listUserPresetFiles (const juce::File& userPresetsFolder);

} // namespace janglebolt
