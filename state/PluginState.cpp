/*
 * Saves the plug-in state to a memory block, restores it, and takes the sound snapshots that undo
 * and A/B comparison work with. Saving copies the parameter tree, makes its numbers restorable,
 * adds the settings and both A/B slots, and writes the result as binary XML. Restoring parses and
 * validates first, takes out of the tree what the live parameters must not hold, replaces the
 * parameters, corrects rounding with the help of the active slot, and then sets the remaining
 * settings and slots. Snapshots list normalised values in processor order, so a value is matched
 * to its parameter by position alone.
 */
#include "processor/JangleboltProcessor.h"

#include "state/FactoryPresets.h"
#include "state/SavedStateReader.h"
#include "state/UntrustedNumbers.h"

#include <cmath>
#include <limits>
#include <optional>

using namespace janglebolt;

namespace
{
    constexpr int numPalettes = 6;
    constexpr int minimumEditorWidth = 900;
    constexpr int maximumEditorWidth = 1800;
    constexpr int defaultEditorWidth = 1200;
    // The editor keeps the 1200 x 840 proportions of its fixed layout.
    constexpr double editorAspectRatio = 0.7;
    // Floats between 0.5 and 1 lie about 0.00000006 apart, so nine decimals keep neighbouring
    // values distinct in the reference text.
    constexpr int presetReferenceDecimals = 9;

    // A stored sound must never hold a number the next restore would refuse:
    // one bad value would make the host drop the whole project state.
    float restorableNormalisedValue (const juce::RangedAudioParameter& parameter, float value)
    {
        // The finite test comes first because jlimit would pass NaN through. 1.2 becomes 1, while
        // NaN and infinity become the default.
        return std::isfinite (value) ? juce::jlimit (0.0f, 1.0f, value) : parameter.getDefaultValue();
    }

    double restorablePlainValue (const juce::RangedAudioParameter& parameter, double value)
    {
        const auto& range = parameter.getNormalisableRange();

        // The default is kept in normalised form, so it is converted before it can stand in for a
        // plain value.
        if (! std::isfinite (value))
            return (double) parameter.convertFrom0to1 (parameter.getDefaultValue());

        return juce::jlimit ((double) range.start, (double) range.end, value);
    }

    void makeParameterValuesRestorable (juce::ValueTree& state, const juce::AudioProcessorValueTreeState& parameters)
    {
        for (auto child : state)
        {
            if (! child.hasType (StateIds::param))
                continue;

            if (const auto* parameter = parameters.getParameter (child[StateIds::paramId].toString()))
            {
                // NaN as the fallback lets restorablePlainValue replace a value that cannot be
                // read with the parameter's default.
                const auto value = readNumberProperty (child, StateIds::paramValue, std::numeric_limits<double>::quiet_NaN());
                const auto restorable = restorablePlainValue (*parameter, value);

                // Written as a negated equality so that NaN, which equals nothing, is replaced as
                // well.
                if (! (restorable == value))
                    child.setProperty (StateIds::paramValue, restorable, nullptr);
            }
        }
    }

    /** The plain "PARAM" values of a validated tree, in processor order. */
    std::vector<float> savedPlainValues (const juce::ValueTree& tree, const juce::Array<juce::AudioProcessorParameter*>& allParameters)
    {
        std::vector<float> values;

        for (const auto* parameter : allParameters)
        {
            const auto& id = static_cast<const juce::RangedAudioParameter*> (parameter)->paramID;
            const auto child = tree.getChildWithProperty (StateIds::paramId, id);
            // NaN marks a parameter the tree does not mention. It fails the equality test in
            // settingThatReproduces, so no correction is tried for it.
            values.push_back (child.hasType (StateIds::param) ? (float) (double) child[StateIds::paramValue]
                                                              : std::numeric_limits<float>::quiet_NaN());
        }

        return values;
    }

    // A parameter keeps its plain value and converts it to the normalised form
    // on every read, and the two conversions are not exact inverses: setting
    // a skewed parameter from its saved plain value can land one float step
    // away from the normalised value the sound had when it was saved. The
    // active slot holds that exact value; find the setting that reproduces
    // it, searching the few float steps around it. Empty when the slot does
    // not describe the saved plain value or no nearby setting reproduces it.
    std::optional<float> settingThatReproduces (const juce::RangedAudioParameter& parameter,
                                                float savedNormalised,
                                                float savedPlain)
    {
        constexpr int maximumFloatSteps = 16;

        // The slot must convert to exactly the saved plain value; otherwise it describes another
        // sound and must not override the tree.
        if (parameter.convertFrom0to1 (savedNormalised) != savedPlain)
            return std::nullopt;

        auto below = savedNormalised, above = savedNormalised;

        // Step 0 tries the saved value itself, then each round moves one float further out on both
        // sides, so the nearest match wins and at most 33 different values are tried.
        for (int step = 0; step <= maximumFloatSteps; ++step)
        {
            // A candidate is put through the same round trip as a real setting, to plain and back,
            // and accepted only when the value read afterwards is exactly the saved one.
            for (const auto candidate : { below, above })
                if (candidate >= 0.0f && candidate <= 1.0f
                    && parameter.convertTo0to1 (parameter.convertFrom0to1 (candidate)) == savedNormalised)
                    return candidate;

            // The targets lie outside 0 to 1 so that the search can step over either end; the
            // range test above rejects those candidates.
            below = std::nextafter (below, -1.0f);
            above = std::nextafter (above, 2.0f);
        }

        return std::nullopt;
    }
} // namespace

SoundSnapshot JangleboltProcessor::captureSnapshot() const
{
    const juce::ScopedLock lock (stateLock);

    SoundSnapshot snapshot;
    // The cast relies on all the processor's parameters being ranged ones. Cleaning the values
    // here keeps NaN out of the undo history and the A/B slots alike.
    for (auto* parameter : getParameters())
        snapshot.values.push_back (restorableNormalisedValue (*static_cast<juce::RangedAudioParameter*> (parameter),
                                                              parameter->getValue()));

    snapshot.presetName = parameters.state.getProperty (StateIds::presetName, factoryPresetNames[0]).toString();
    snapshot.presetReference = parameters.state.getProperty (StateIds::presetReference, juce::String()).toString();
    snapshot.activeAB = activeAB;
    return snapshot;
}

juce::String JangleboltProcessor::makePresetReference() const
{
    juce::StringArray fields;

    // Joins the normalised preset values in the order of presetParameterIds, locked ones included,
    // so the text describes the live sound and not the preset's own table or file.
    for (int i = 0; i < numPresetParameters; ++i)
        fields.add (juce::String (parameters.getParameter (presetParameterIds[(size_t) i])->getValue(),
                                  presetReferenceDecimals));

    return fields.joinIntoString (",");
}

void JangleboltProcessor::setCurrentPreset (const juce::String& name)
{
    // Callers hold stateLock and set the parameters beforehand, since the reference is computed
    // from whatever is live at this moment.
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
    // Takes a position in presetParameterIds. The flags are atomics, so no lock is needed to read
    // them.
    return (presetParameterIndex == mixIndex && mixLocked.load())
           || (presetParameterIndex == outputIndex && outputLocked.load());
}

//==============================================================================
void JangleboltProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    const juce::ScopedLock lock (stateLock);

    // Works on a copy, so the corrected numbers and the added properties and children stay out of
    // the live tree.
    auto state = parameters.copyState();
    makeParameterValuesRestorable (state, parameters);

    // Children set aside by the last restore go back into the saved state. They are copied because
    // a tree node can have just one parent, and the member must keep them for the next save.
    for (const auto& child : setAsideStateChildren)
        state.appendChild (child.createCopy(), nullptr);

    const auto gainDb = (double) autoGainDb.load();
    state.setProperty (StateIds::formatVersion, currentStateFormatVersion, nullptr);
    state.setProperty (StateIds::autoGainDb,
                       std::isfinite (gainDb) ? juce::jlimit (-maximumAutoGainDb, maximumAutoGainDb, gainDb) : 0.0,
                       nullptr);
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

        const auto& allParameters = getParameters();

        for (size_t i = 0; i < slot.values.size() && (int) i < allParameters.size(); ++i)
        {
            // Values carry no parameter id; their position among the children is what ties them to
            // a parameter on restore.
            const auto* parameter = static_cast<juce::RangedAudioParameter*> (allParameters[(int) i]);
            juce::ValueTree v (StateIds::abValue);
            v.setProperty (StateIds::abNormalisedValue,
                           (double) restorableNormalisedValue (*parameter, slot.values[i]),
                           nullptr);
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

    // The slots have already been parsed into savedSlots. Left in the tree, they would be saved
    // again next to the fresh ones that getStateInformation appends.
    removeABSlots (*tree);
    auto childrenThatCouldBindParameters = setAsideChildrenThatCouldBindParameters (*tree);
    storeParameterValuesAsNumbers (*tree);
    // Read after the values have become numbers, because savedPlainValues casts them directly, and
    // before the tree is handed to the parameters.
    const auto plainValues = savedPlainValues (*tree, getParameters());
    // Closes an open drag so that the host is not left with a gesture that never ends. A step
    // recorded here is discarded with the history below.
    finishPendingEdits();
    parameters.replaceState (*tree);
    setAsideStateChildren = std::move (childrenThatCouldBindParameters);

    const auto restoredActiveAB = juce::jlimit (0, 1, readIntegerProperty (*tree, StateIds::activeAB, 0));

    // A slot may be absent from the saved state; the live sound then stays as the plain values
    // gave it.
    if (const auto& activeSlot = (*savedSlots)[(size_t) restoredActiveAB])
        restoreExactNormalisedValues (*activeSlot, plainValues);

    // The audio thread re-initialises its auto-gain stage from this value at
    // the start of its next block.
    const auto restoredGainDb = header->formatVersion == 1 ? 0.0f : (float) header->autoGainDb;
    // A version 1 state restores 0 dB. The gain is stored before the pending flag, so an audio
    // thread that sees the flag also sees the new value.
    pendingAutoGainDb.store (restoredGainDb);
    autoGainDb.store (restoredGainDb);
    autoGainRestorePending.store (true);

    palette.store (juce::jlimit (0, numPalettes - 1, readIntegerProperty (*tree, StateIds::palette, 0)));
    previousPalette.store (juce::jlimit (0, numPalettes - 1, readIntegerProperty (*tree, StateIds::previousPalette, 0)));
    reducedMotion.store (readSwitchProperty (*tree, StateIds::reducedMotion, false));
    mixLocked.store (readSwitchProperty (*tree, StateIds::mixLocked, false));
    // Without a stored value the output lock is on, unlike the mix lock.
    outputLocked.store (readSwitchProperty (*tree, StateIds::outputLocked, true));

    const auto width = juce::jlimit (minimumEditorWidth,
                                     maximumEditorWidth,
                                     readIntegerProperty (*tree, StateIds::editorWidth, defaultEditorWidth));
    editorWidth.store (width);
    // The height follows from the limited width, and a stored height is ignored: a width of 1000
    // gives 700, and 3000 is limited to 1800 and gives 1260.
    editorHeight.store (juce::roundToInt (width * editorAspectRatio));

    listenActive.store (false);
    activeAB = restoredActiveAB;

    // A missing slot is filled with the sound just restored, so this has to follow the parameter
    // changes and the new activeAB, which captureSnapshot records.
    for (size_t slotIndex = 0; slotIndex < abSlots.size(); ++slotIndex)
        abSlots[slotIndex] = (*savedSlots)[slotIndex].has_value() ? *(*savedSlots)[slotIndex] : captureSnapshot();

    // The old steps describe sounds from before the restore, and undoing one would bring part of
    // the replaced state back.
    undoHistory.clear();
    redoHistory.clear();
}

void JangleboltProcessor::restoreExactNormalisedValues (const SoundSnapshot& savedLiveSound,
                                                        const std::vector<float>& savedPlainValues)
{
    const auto& allParameters = getParameters();

    for (int i = 0; i < allParameters.size() && i < (int) savedLiveSound.values.size()
                    && i < (int) savedPlainValues.size();
         ++i)
    {
        auto* parameter = static_cast<juce::RangedAudioParameter*> (allParameters.getUnchecked (i));
        const auto savedNormalised = savedLiveSound.values[(size_t) i];

        // Parameters that already read back exactly are left alone, so the host hears just about
        // those that rounding has moved.
        if (parameter == nullptr || parameter->getValue() == savedNormalised)
            continue;

        if (const auto setting = settingThatReproduces (*parameter, savedNormalised, savedPlainValues[(size_t) i]))
            parameter->setValueNotifyingHost (*setting);
    }
}
