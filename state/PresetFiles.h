#pragma once

#include <juce_core/juce_core.h>

namespace janglebolt
{

/** Extension of preset files, without the dot. */
inline constexpr const char* presetFileExtension = "janglebolt";

/** Largest preset file accepted for reading, in bytes. */
constexpr juce::int64 maximumPresetFileBytes = 128 * 1024;

/** The messages a failed preset operation shows to the user. */
namespace PresetMessages
{
    inline constexpr const char* couldNotSave = "Could not save the preset in that folder.";
    inline constexpr const char* notReadable = "This is not a readable Janglebolt preset.";
    inline constexpr const char* notSupported = "This file is not a supported Janglebolt preset.";
    inline constexpr const char* invalidParameterData = "The preset contains invalid parameter data.";
    inline constexpr const char* incomplete = "The preset is incomplete.";
    inline constexpr const char* couldNotCopy = "Could not copy the preset into User Presets.";
} // namespace PresetMessages

/** After a successful save or load through the file chooser: copies a preset
    that lives elsewhere into the User Presets folder, so the preset menu
    offers it from then on. An identical copy already there is reused; a
    different file of the same name gets a numbered name. Returns the given
    result, or a failure when the copy could not be made. */
[[nodiscard]] juce::Result importIntoUserPresets (const juce::File& chosenFile,
                                                  const juce::File& userPresetsFolder,
                                                  const juce::Result& operationResult);

} // namespace janglebolt
