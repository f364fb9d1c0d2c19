#pragma once

#include "state/SoundSnapshot.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <optional>
#include <vector>

namespace janglebolt
{

/** Largest saved state accepted from a host, in bytes. */
constexpr int maximumSavedStateBytes = 512 * 1024;

/** The format getStateInformation writes. Version 1 had no "autoGain". */
constexpr int currentStateFormatVersion = 2;

/** Correction range of the auto-gain stage, in dB. */
constexpr double maximumAutoGainDb = 12.0;

namespace StateIds
{
    inline const juce::Identifier rootType { "JangleboltState" };
    inline const juce::Identifier presetName { "presetName" };
    inline const juce::Identifier presetReference { "presetReference" };
    inline const juce::Identifier formatVersion { "formatVersion" };
    inline const juce::Identifier autoGainDb { "autoGainDb" };
    inline const juce::Identifier palette { "palette" };
    inline const juce::Identifier previousPalette { "previousPalette" };
    inline const juce::Identifier reducedMotion { "reducedMotion" };
    inline const juce::Identifier mixLocked { "mixLocked" };
    inline const juce::Identifier outputLocked { "outputLocked" };
    inline const juce::Identifier editorWidth { "editorWidth" };
    inline const juce::Identifier editorHeight { "editorHeight" };
    inline const juce::Identifier activeAB { "activeAB" };
    inline const juce::Identifier param { "PARAM" };
    inline const juce::Identifier paramId { "id" };
    inline const juce::Identifier paramValue { "value" };
    inline const juce::Identifier abSlot { "AB" };
    inline const juce::Identifier abIndex { "index" };
    inline const juce::Identifier abName { "name" };
    inline const juce::Identifier abReference { "reference" };
    inline const juce::Identifier abValue { "V" };
    inline const juce::Identifier abNormalisedValue { "n" };
} // namespace StateIds

/** Version and auto-gain correction of a saved state that passed validation. */
struct SavedStateHeader
{
    int formatVersion = 1;
    double autoGainDb = 0.0;
};

/** Unwraps a host's binary block (the framework's binary XML wrapping) into a
    tree of type "JangleboltState". Empty for a block of the wrong size, text
    that is not XML, or a foreign root tag (compared ignoring case). */
std::optional<juce::ValueTree> readSavedStateTree (const void* data, int sizeInBytes);

/** Checks the format version, the auto-gain correction and every "PARAM"
    child against the parameters. Empty when any of them is unacceptable. */
std::optional<SavedStateHeader> validateSavedState (const juce::ValueTree& tree,
                                                    const juce::AudioProcessorValueTreeState& parameters);

/** Replaces the text of every validated "PARAM" value with the number read
    from it, so that the parameter state never parses outside text itself. */
void storeParameterValuesAsNumbers (juce::ValueTree& tree);

/** A version-1 state predates Auto Gain: it comes back switched off. */
void addSwitchedOffAutoGain (juce::ValueTree& tree);

/** Removes and returns every direct child other than "PARAM" that carries an
    "id". The parameter state binds a parameter to any direct child with a
    matching "id", whatever its type, so such a child would set a parameter
    without ever being validated. Returned as independent copies, so that
    they can be written back unchanged by the next save. */
std::vector<juce::ValueTree> setAsideChildrenThatCouldBindParameters (juce::ValueTree& tree);

/** The stored A/B slots; a slot the state does not hold stays empty. */
using SavedABSlots = std::array<std::optional<SoundSnapshot>, 2>;

/** Parses the "AB" children. Empty when any slot is malformed. */
std::optional<SavedABSlots> parseSavedABSlots (const juce::ValueTree& tree, int formatVersion);

/** Removes the "AB" children, which live in abSlots rather than in the
    parameter state. */
void removeABSlots (juce::ValueTree& tree);

} // namespace janglebolt
