#include "processor/JangleboltProcessor.h"

#include "state/FactoryPresets.h"
#include "state/SavedStateReader.h"
#include "state/UntrustedNumbers.h"

using namespace janglebolt;

namespace
{
    constexpr int numPalettes = 6;
    constexpr int minimumEditorWidth = 900;
    constexpr int maximumEditorWidth = 1800;
    constexpr int defaultEditorWidth = 1200;
    // The editor keeps the 1200 x 840 proportions of its fixed layout.
    constexpr double editorAspectRatio = 0.7;
    constexpr int presetReferenceDecimals = 9;
} // namespace

SoundSnapshot JangleboltProcessor::captureSnapshot() const
{
    const juce::ScopedLock lock (stateLock);

    SoundSnapshot snapshot;
    for (auto* parameter : getParameters())
        snapshot.values.push_back (parameter->getValue());

    snapshot.presetName = parameters.state.getProperty (StateIds::presetName, factoryPresetNames[0]).toString();
    snapshot.presetReference = parameters.state.getProperty (StateIds::presetReference, juce::String()).toString();
    snapshot.activeAB = activeAB;
    return snapshot;
}

juce::String JangleboltProcessor::makePresetReference() const
{
    juce::StringArray fields;

    for (int i = 0; i < numPresetParameters; ++i)
        fields.add (juce::String (parameters.getParameter (presetParameterIds[(size_t) i])->getValue(),
                                  presetReferenceDecimals));

    return fields.joinIntoString (",");
}

void JangleboltProcessor::setCurrentPreset (const juce::String& name)
{
    parameters.state.setProperty (StateIds::presetName, name, nullptr);
    parameters.state.setProperty (StateIds::presetReference, makePresetReference(), nullptr);
}

juce::String JangleboltProcessor::getPresetName() const
{
    const juce::ScopedLock lock (stateLock);
    return parameters.state.getProperty (StateIds::presetName, factoryPresetNames[0]).toString();
}

bool JangleboltProcessor::isPresetParameterLocked (int presetParameterIndex) const noexcept
{
    return (presetParameterIndex == mixIndex && mixLocked.load())
           || (presetParameterIndex == outputIndex && outputLocked.load());
}

//==============================================================================
void JangleboltProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    const juce::ScopedLock lock (stateLock);

    auto state = parameters.copyState();
    state.setProperty (StateIds::formatVersion, currentStateFormatVersion, nullptr);
    state.setProperty (StateIds::autoGainDb, (double) autoGainDb.load(), nullptr);
    state.setProperty (StateIds::palette, palette.load(), nullptr);
    state.setProperty (StateIds::previousPalette, previousPalette.load(), nullptr);
    state.setProperty (StateIds::reducedMotion, reducedMotion.load(), nullptr);
    state.setProperty (StateIds::mixLocked, mixLocked.load(), nullptr);
    state.setProperty (StateIds::outputLocked, outputLocked.load(), nullptr);
    state.setProperty (StateIds::editorWidth, editorWidth.load(), nullptr);
    state.setProperty (StateIds::editorHeight, editorHeight.load(), nullptr);
    state.setProperty (StateIds::activeAB, activeAB, nullptr);

    // The active slot always holds the live sound when it is saved.
    abSlots[(size_t) activeAB] = captureSnapshot();

    for (int slotIndex = 0; slotIndex < (int) abSlots.size(); ++slotIndex)
    {
        const auto& slot = abSlots[(size_t) slotIndex];

        juce::ValueTree child (StateIds::abSlot);
        child.setProperty (StateIds::abIndex, slotIndex, nullptr);
        child.setProperty (StateIds::abName, slot.presetName, nullptr);
        child.setProperty (StateIds::abReference, slot.presetReference, nullptr);

        for (const auto value : slot.values)
        {
            juce::ValueTree v (StateIds::abValue);
            v.setProperty (StateIds::abNormalisedValue, (double) value, nullptr);
            child.appendChild (v, nullptr);
        }

        state.appendChild (child, nullptr);
    }

    if (const auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void JangleboltProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // Everything is validated before the first change: a rejected state
    // leaves the instance exactly as it was, and nothing is reported.
    auto tree = readSavedStateTree (data, sizeInBytes);

    if (! tree.has_value())
        return;

    const auto header = validateSavedState (*tree, parameters);

    if (! header.has_value())
        return;

    const juce::ScopedLock lock (stateLock);

    const auto savedSlots = parseSavedABSlots (*tree, header->formatVersion);

    if (! savedSlots.has_value())
        return;

    if (header->formatVersion == 1)
        addSwitchedOffAutoGain (*tree);

    removeABSlots (*tree);
    storeParameterValuesAsNumbers (*tree);
    finishPendingEdits();
    parameters.replaceState (*tree);

    // The audio thread re-initialises its auto-gain stage from this value at
    // the start of its next block.
    const auto restoredGainDb = header->formatVersion == 1 ? 0.0f : (float) header->autoGainDb;
    pendingAutoGainDb.store (restoredGainDb);
    autoGainDb.store (restoredGainDb);
    autoGainRestorePending.store (true);

    palette.store (juce::jlimit (0, numPalettes - 1, readIntegerProperty (*tree, StateIds::palette, 0)));
    previousPalette.store (juce::jlimit (0, numPalettes - 1, readIntegerProperty (*tree, StateIds::previousPalette, 0)));
    reducedMotion.store (readSwitchProperty (*tree, StateIds::reducedMotion, false));
    mixLocked.store (readSwitchProperty (*tree, StateIds::mixLocked, false));
    outputLocked.store (readSwitchProperty (*tree, StateIds::outputLocked, true));

    const auto width = juce::jlimit (minimumEditorWidth,
                                     maximumEditorWidth,
                                     readIntegerProperty (*tree, StateIds::editorWidth, defaultEditorWidth));
    editorWidth.store (width);
    editorHeight.store (juce::roundToInt (width * editorAspectRatio));

    listenActive.store (false);
    activeAB = juce::jlimit (0, 1, readIntegerProperty (*tree, StateIds::activeAB, 0));

    for (size_t slotIndex = 0; slotIndex < abSlots.size(); ++slotIndex)
        abSlots[slotIndex] = (*savedSlots)[slotIndex].has_value() ? *(*savedSlots)[slotIndex] : captureSnapshot();

    undoHistory.clear();
    redoHistory.clear();
}
