/*
 * Turns the binary block a host hands back into a checked value tree and takes the stored sounds
 * out of it. Data runs from readSavedStateTree through validateSavedState, whose header supplies
 * the format version that parseSavedABSlots needs. The functions that take a non-const tree edit
 * it in place, and removing the slots has to wait until they have been parsed. Refused input comes
 * back as an empty optional, and nothing is kept between calls.
 */
#include "state/SavedStateReader.h"

#include "state/UntrustedNumbers.h"

#include "processor/Parameters.h"
#include "state/UntrustedXml.h"

#include <cmath>
#include <set>

namespace janglebolt
{

namespace
{
    // The framework's binary XML wrapping: a magic number, the text length,
    // then the UTF-8 text.
    constexpr juce::uint32 binaryXmlMagic = 0x21324356;
    // Four bytes of magic and four of little-endian text length; the text starts at this offset.
    constexpr int binaryXmlHeaderBytes = 8;

    int parameterCountForVersion (int formatVersion)
    {
        // Applies both to the "PARAM" children and to the values of an A/B slot.
        return formatVersion == 1 ? numParameters - 1 : numParameters;
    }

    bool isWithinPlainRange (const juce::RangedAudioParameter& parameter, double value)
    {
        const auto& range = parameter.getNormalisableRange();
        // Both ends of the range are accepted. The comparison is made in double, so a value just
        // outside an end is not first rounded onto it by a conversion to float.
        return std::isfinite (value) && (double) range.start <= value && value <= (double) range.end;
    }

    std::optional<SoundSnapshot> parseSlotValues (const juce::ValueTree& slot, int slotIndex, int formatVersion)
    {
        SoundSnapshot snapshot;
        snapshot.presetName = slot.getProperty (StateIds::abName, juce::String()).toString();
        snapshot.presetReference = slot.getProperty (StateIds::abReference, juce::String()).toString();
        snapshot.activeAB = slotIndex;

        for (const auto& value : slot)
        {
            // A missing number reads as -1, which the check below refuses, so it fails the slot
            // instead of passing as 0.
            const auto n = readNumberProperty (value, StateIds::abNormalisedValue, -1.0);

            if (! std::isfinite (n) || n < 0.0 || n > 1.0)
                return std::nullopt;

            snapshot.values.push_back ((float) n);
        }

        // Values carry no id and are matched to parameters by position alone, so a slot that is
        // short or long by even one is refused.
        if ((int) snapshot.values.size() != parameterCountForVersion (formatVersion))
            return std::nullopt;

        if (formatVersion == 1)
            snapshot.values.push_back (0.0f); // Auto Gain off, as for the live sound

        return snapshot;
    }
} // namespace

std::optional<juce::ValueTree> readSavedStateTree (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes < 1 || sizeInBytes > maximumSavedStateBytes)
        return std::nullopt;

    // The size test comes first so that all eight header bytes exist before the magic number is
    // read. A block of exactly eight bytes has no text and is refused.
    if (sizeInBytes <= binaryXmlHeaderBytes || juce::ByteOrder::littleEndianInt (data) != binaryXmlMagic)
        return std::nullopt;

    // A stored length above the int maximum turns negative here and is refused with zero below.
    const auto textLength = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));

    if (textLength <= 0)
        return std::nullopt;

    // The stored length is only a claim: a 100-byte block that announces 5000 bytes of text is
    // read for 92.
    const auto text = juce::String::fromUTF8 (static_cast<const char*> (data) + binaryXmlHeaderBytes,
                                              juce::jmin (sizeInBytes - binaryXmlHeaderBytes, textLength));
    const auto xml = parseUntrustedXml (text);

    if (xml == nullptr || ! xml->hasTagName (StateIds::rootType.toString()))
        return std::nullopt;

    // The tag matched ignoring case; the live parameter state keeps its own
    // spelling so that every later save writes the documented root tag.
    juce::ValueTree tree (StateIds::rootType);
    tree.copyPropertiesAndChildrenFrom (juce::ValueTree::fromXml (*xml), nullptr);
    return tree;
}

std::optional<SavedStateHeader> validateSavedState (const juce::ValueTree& tree,
                                                    const juce::AudioProcessorValueTreeState& parameters)
{
    SavedStateHeader header;
    // A state without a version counts as version 1.
    header.formatVersion = readIntegerProperty (tree, StateIds::formatVersion, 1);

    if (header.formatVersion != 1 && header.formatVersion != currentStateFormatVersion)
        return std::nullopt;

    header.autoGainDb = readNumberProperty (tree, StateIds::autoGainDb, 0.0);

    if (! std::isfinite (header.autoGainDb) || std::abs (header.autoGainDb) > maximumAutoGainDb)
        return std::nullopt;

    std::set<juce::String> seenIds;

    for (const auto& child : tree)
    {
        if (! child.hasType (StateIds::param))
            continue;

        const auto id = child.getProperty (StateIds::paramId, juce::String()).toString();
        const auto* parameter = parameters.getParameter (id);

        if (parameter == nullptr || ! seenIds.insert (id).second)
            return std::nullopt;

        // A missing value becomes NaN, which fails the range check, so no parameter silently falls
        // back to a default.
        const auto value = readNumberProperty (child, StateIds::paramValue, std::numeric_limits<double>::quiet_NaN());

        if (! isWithinPlainRange (*parameter, value))
            return std::nullopt;
    }

    // Unknown and repeated ids were refused above, so the count alone shows whether a parameter is
    // absent.
    if ((int) seenIds.size() != parameterCountForVersion (header.formatVersion))
        return std::nullopt;

    // The count shows only that one parameter is absent from a version 1 state. One that holds
    // Auto Gain but lacks another parameter has the same count, and is caught here.
    if (header.formatVersion == 1 && seenIds.count (presetParameterIds[autoGainIndex]) != 0)
        return std::nullopt;

    return header;
}

void storeParameterValuesAsNumbers (juce::ValueTree& tree)
{
    // The loop variable is a copy of a handle, not of the data, so setting the property changes
    // the child inside the tree.
    for (auto child : tree)
        if (child.hasType (StateIds::param))
            child.setProperty (StateIds::paramValue,
                               readNumberProperty (child, StateIds::paramValue, std::numeric_limits<double>::quiet_NaN()),
                               nullptr);
}

std::vector<juce::ValueTree> setAsideChildrenThatCouldBindParameters (juce::ValueTree& tree)
{
    std::vector<juce::ValueTree> setAside;

    for (int i = 0; i < tree.getNumChildren();)
    {
        const auto child = tree.getChild (i);

        // An "AB" child that carries an "id" is taken out as well.
        if (! child.hasType (StateIds::param) && child.hasProperty (StateIds::paramId))
        {
            setAside.push_back (child.createCopy());
            tree.removeChild (i, nullptr);
        }
        else
        {
            // Advances only when the child stays. Removing child 1 moves child 2 into its place,
            // and a step forward would skip it.
            ++i;
        }
    }

    return setAside;
}

// Belongs after validation, which refuses a version 1 tree that already holds this id.
void addSwitchedOffAutoGain (juce::ValueTree& tree)
{
    juce::ValueTree autoGain (StateIds::param);
    autoGain.setProperty (StateIds::paramId, presetParameterIds[autoGainIndex], nullptr);
    autoGain.setProperty (StateIds::paramValue, 0.0, nullptr);
    tree.appendChild (autoGain, nullptr);
}

std::optional<SavedABSlots> parseSavedABSlots (const juce::ValueTree& tree, int formatVersion)
{
    SavedABSlots slots;

    for (const auto& child : tree)
    {
        if (! child.hasType (StateIds::abSlot))
            continue;

        const auto index = readIntegerProperty (child, StateIds::abIndex, -1);

        // A missing index reads as -1 and is refused, as is a second slot with the same index.
        if (index < 0 || index > 1 || slots[(size_t) index].has_value())
            return std::nullopt;

        auto snapshot = parseSlotValues (child, index, formatVersion);

        if (! snapshot.has_value())
            return std::nullopt;

        slots[(size_t) index] = std::move (snapshot);
    }

    // A state without "AB" children yields two empty slots, which is a success and distinct from
    // the empty optional of a malformed one.
    return slots;
}

void removeABSlots (juce::ValueTree& tree)
{
    // Runs backwards so that a removal shifts only children already visited.
    for (int i = tree.getNumChildren(); --i >= 0;)
        if (tree.getChild (i).hasType (StateIds::abSlot))
            tree.removeChild (i, nullptr);
}

} // namespace janglebolt
