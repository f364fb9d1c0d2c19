/*
 * Saves the preset parameters to an XML file, loads them back, and copies chosen files into the
 * user's preset folder. Files hold normalised values from 0 to 1, and a load reads and validates
 * the complete file before it touches a parameter, so a refused file leaves the sound unchanged.
 * An accepted one is applied in a single transaction and can be undone in one step. Saving goes
 * through a temporary file that replaces the target at the end. Failures come back as a
 * juce::Result with a message.
 */
#include "state/PresetFiles.h"
#include "state/UntrustedNumbers.h"

#include "processor/JangleboltProcessor.h"
#include "state/UntrustedXml.h"

#include <cmath>
#include <optional>

using namespace janglebolt;

namespace
{
    constexpr int presetFormatVersion = 1;
    const juce::Identifier presetRootTag { "JangleboltPreset" };
    const juce::Identifier formatVersionAttribute { "formatVersion" };
    const juce::Identifier nameAttribute { "name" };
    const juce::Identifier paramTag { "PARAM" };
    const juce::Identifier idAttribute { "id" };
    const juce::Identifier valueAttribute { "value" };

    int presetParameterPosition (const juce::String& id)
    {
        // The match is exact, including case, and an unknown id gives -1, which readPresetContents
        // refuses.
        for (int i = 0; i < numPresetParameters; ++i)
            if (id == presetParameterIds[(size_t) i])
                return i;

        return -1;
    }

    /** The file's text, read once and never more than the size limit, so a
        file that grows while it is read cannot make us read without bound. */
    std::optional<juce::String> readPresetText (const juce::File& file)
    {
        if (! file.existsAsFile() || file.getSize() > maximumPresetFileBytes)
            return std::nullopt;

        juce::FileInputStream in (file);

        if (! in.openedOk())
            return std::nullopt;

        juce::MemoryBlock bytes;
        // Asks for one byte more than the limit: a file of exactly the limit passes, while one
        // that has grown since the size check shows up as too long.
        const auto bytesRead = in.readIntoMemoryBlock (bytes, (ssize_t) maximumPresetFileBytes + 1);

        if (bytesRead > (size_t) maximumPresetFileBytes)
            return std::nullopt;

        return juce::String::createStringFromData (bytes.getData(), (int) bytes.getSize());
    }

    struct PresetContents
    {
        // The values are normalised and stand in the order of presetParameterIds, whatever order
        // the file uses.
        juce::String name;
        std::array<float, numPresetParameters> values {};
    };

    /** Validates a parsed preset completely; returns its contents or the
        message to show. */
    juce::Result readPresetContents (const juce::XmlElement& root, const juce::File& file, PresetContents& contents)
    {
        std::array<bool, numPresetParameters> seen {};
        int numSeen = 0;

        for (const auto* child : root.getChildIterator())
        {
            const auto position = presetParameterPosition (child->getStringAttribute (idAttribute));
            // A missing value attribute becomes -1, which the range test below turns down like any
            // other bad number.
            const auto value = child->hasAttribute (valueAttribute.toString())
                                   ? readUntrustedDouble (child->getStringAttribute (valueAttribute))
                                   : -1.0;

            // One bad child refuses the whole file: a foreign tag, an unknown or repeated id, or a
            // value outside 0 to 1. The position test must stay before the array access, since -1
            // is no valid index.
            if (! child->hasTagName (paramTag.toString()) || position < 0 || seen[(size_t) position]
                || ! std::isfinite (value) || value < 0.0 || value > 1.0)
                return juce::Result::fail (PresetMessages::invalidParameterData);

            seen[(size_t) position] = true;
            ++numSeen;
            contents.values[(size_t) position] = (float) value;
        }

        // Repeated ids have been refused above, so a full count proves that each parameter is
        // present.
        if (numSeen < numPresetParameters)
            return juce::Result::fail (PresetMessages::incomplete);

        contents.name = root.hasAttribute (nameAttribute) ? root.getStringAttribute (nameAttribute)
                                                          : file.getFileNameWithoutExtension();
        return juce::Result::ok();
    }

    /** Writes the whole text or reports failure: a short write or a failed
        flush must never leave a truncated file that looks like a success. */
    bool writeWholeFile (const juce::File& file, const juce::MemoryBlock& bytes)
    {
        {
            // Unbuffered, so that a short write is reported by write() itself.
            juce::FileOutputStream out (file, 0);

            // FileOutputStream appends to an existing file, so the caller has to pass one that
            // does not exist yet.
            if (! out.openedOk() || ! out.write (bytes.getData(), bytes.getSize()))
                return false;

            out.flush();

            if (! out.getStatus().wasOk())
                return false;
        }

        // Checked outside the block, once the stream is closed, so the size is that of the
        // finished file.
        return file.getSize() == (juce::int64) bytes.getSize();
    }

    juce::MemoryBlock presetFileBytes (const juce::XmlElement& root)
    {
        juce::MemoryOutputStream out;
        // Writes UTF-8 without a byte order mark and with the same line endings on all platforms.
        out.writeText (root.toString(), false, false, "\r\n");
        return out.getMemoryBlock();
    }
} // namespace

juce::Result JangleboltProcessor::savePresetFile (const juce::File& file)
{
    // Held for the whole save, so that no edit made through these methods falls between the values
    // written and the reference stored at the end.
    const juce::ScopedLock lock (stateLock);

    if (file == juce::File())
        return juce::Result::fail (PresetMessages::couldNotSave);

    juce::XmlElement root (presetRootTag);
    root.setAttribute (formatVersionAttribute, presetFormatVersion);
    root.setAttribute (nameAttribute, file.getFileNameWithoutExtension());

    for (int i = 0; i < numPresetParameters; ++i)
    {
        const auto* id = presetParameterIds[(size_t) i];
        auto* param = root.createNewChildElement (paramTag.toString());
        param->setAttribute (idAttribute, id);
        param->setAttribute (valueAttribute, (double) parameters.getParameter (id)->getValue());
    }

    const auto folderResult = file.getParentDirectory().createDirectory();

    if (folderResult.failed())
        return folderResult;

    // The target is replaced only once the complete text is on disk.
    const juce::TemporaryFile temporary (file);

    // On either failure the old target keeps its contents, and the temporary file is removed when
    // its object goes out of scope.
    if (! writeWholeFile (temporary.getFile(), presetFileBytes (root)) || ! temporary.overwriteTargetFileWithTemporary())
        return juce::Result::fail (PresetMessages::couldNotSave);

    // Reached only after the file is in place, so a failed save keeps the former preset name. No
    // transaction is opened here, so the new name makes no undo step of its own.
    setCurrentPreset (file.getFileNameWithoutExtension());
    return juce::Result::ok();
}

juce::Result JangleboltProcessor::loadPresetFile (const juce::File& file)
{
    // Read and validate without the lock; nothing changes before it is taken.
    const auto text = readPresetText (file);

    if (! text.has_value())
        return juce::Result::fail (PresetMessages::notReadable);

    const auto root = parseUntrustedXml (*text);

    // A missing version counts as 0 and is therefore refused like any other version except 1.
    if (root == nullptr || ! root->hasTagName (presetRootTag.toString())
        || (root->hasAttribute (formatVersionAttribute.toString()) ? readUntrustedInt (root->getStringAttribute (formatVersionAttribute)) : 0)
               != presetFormatVersion)
        return juce::Result::fail (PresetMessages::notSupported);

    PresetContents contents;
    const auto validation = readPresetContents (*root, file, contents);

    if (validation.failed())
        return validation;

    const juce::ScopedLock lock (stateLock);

    beginTransaction();

    for (int i = 0; i < numPresetParameters; ++i)
    {
        if (isPresetParameterLocked (i))
            continue;

        const auto* id = presetParameterIds[(size_t) i];
        // setParameterValue expects plain values, so the file's normalised ones are converted
        // first; it then converts them back.
        const auto plainValue = parameters.getParameter (id)->convertFrom0to1 (contents.values[(size_t) i]);
        setParameterValue (id, plainValue);
    }

    // Follows the values because the reference is read from the live parameters, where a locked
    // mix or output still has its own setting.
    setCurrentPreset (contents.name);
    endTransaction();
    return juce::Result::ok();
}

juce::File getUserPresetsFolder()
{
    // Just names the folder. savePresetFile creates the parent folder of the file it writes.
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("Pellmoor Works")
        .getChildFile ("Janglebolt")
        .getChildFile ("User Presets");
}

namespace janglebolt
{

juce::Result importIntoUserPresets (const juce::File& chosenFile,
                                    const juce::File& userPresetsFolder,
                                    const juce::Result& operationResult)
{
    // Meant to run after a load or save: a failure is passed on without copying, and a file
    // already in the folder needs no copy.
    if (operationResult.failed()
        || chosenFile.getParentDirectory().getFullPathName().equalsIgnoreCase (userPresetsFolder.getFullPathName()))
        return operationResult;

    auto destination = userPresetsFolder.getChildFile (chosenFile.getFileName());

    // A different file of the same name is not overwritten; the copy gets a free name, so a second
    // "Rattle" becomes "Rattle (2)". An identical file keeps the name and is not copied again.
    if (destination.exists() && ! destination.hasIdenticalContentTo (chosenFile))
        destination = userPresetsFolder.getNonexistentChildFile (chosenFile.getFileNameWithoutExtension(),
                                                                 juce::String (".") + presetFileExtension,
                                                                 true);

    // A failed copy is reported even though the load or save before it succeeded and stays in
    // effect.
    if (! destination.exists() && ! chosenFile.copyFileTo (destination))
        return juce::Result::fail (PresetMessages::couldNotCopy);

    return operationResult;
}

} // namespace janglebolt
