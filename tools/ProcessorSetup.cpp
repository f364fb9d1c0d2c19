/*
 * Brings a processor into the state the options ask for, and writes that state back out on
 * request. applyOptions layers a saved state, a preset and single values over each other, so it
 * has to run before saveRequestedFiles for the saved files to reflect the options. Failures travel
 * back as a juce::Result whose message is meant for the user. listPresets stands apart and needs
 * no processor.
 */
#include "ProcessorSetup.h"

#include "OfflineRenderer.h"
#include "state/FactoryPresets.h"
#include "state/PresetNavigation.h"
#include "state/SavedStateReader.h"

namespace janglebolt::render
{

namespace
{
    // One message for the three ways a file that was read can still be refused: too large,
    // unreadable as a tree, or failing validation.
    const juce::String stateRejected { "The saved state was not accepted." };

    /** The processor ignores a rejected state silently, as hosts expect; a user
        who names a state file expects it applied, so check it the same way first. */
    juce::Result restoreState (JangleboltProcessor& processor, const juce::File& file)
    {
        if (! file.existsAsFile())
            return juce::Result::fail ("cannot read " + file.getFullPathName() + ": no such file");

        // The size is checked before loading, so an oversized file is not pulled into memory.
        if (file.getSize() > maximumSavedStateBytes)
            return juce::Result::fail (stateRejected);

        juce::MemoryBlock data;
        if (! file.loadFileAsData (data))
            return juce::Result::fail ("cannot read " + file.getFullPathName());

        const auto tree = readSavedStateTree (data.getData(), (int) data.getSize());
        if (! tree.has_value())
            return juce::Result::fail (stateRejected);

        // The header must be valid before the slots can be parsed, because their parsing depends
        // on its format version. The short-circuit keeps header from being dereferenced when it is
        // empty.
        const auto header = validateSavedState (*tree, processor.getValueTreeState());
        if (! header.has_value() || ! parseSavedABSlots (*tree, header->formatVersion).has_value())
            return juce::Result::fail (stateRejected);

        // setStateInformation returns nothing, so the checks above are the sole source of an error
        // message. It receives the original bytes, not the tree parsed here.
        processor.setStateInformation (data.getData(), (int) data.getSize());
        return juce::Result::ok();
    }

    // A factory name wins over a file of the same name in the working directory. The name must
    // match exactly, including case; anything else is treated as a path.
    juce::Result loadPreset (JangleboltProcessor& processor, const juce::String& nameOrFile)
    {
        const int factoryIndex = factoryPresetNames.indexOf (nameOrFile);
        if (factoryIndex >= 0)
        {
            processor.loadFactoryPreset (factoryIndex);
            return juce::Result::ok();
        }

        // A relative path starts at the working directory, and an absolute one is taken as it is.
        const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (nameOrFile);
        // Text that is no existing file but ends in the preset extension was clearly meant as a
        // file, so it goes on to loadPresetFile and gets that call's result. Other text gets the
        // message that lists the factory names.
        if (! file.existsAsFile() && ! file.hasFileExtension ("janglebolt"))
            return juce::Result::fail ("\"" + nameOrFile + "\" is neither a factory preset ("
                                       + factoryPresetNames.joinIntoString (", ") + ") nor a preset file");

        return processor.loadPresetFile (file);
    }

    /** Writes a file of bytes through a temporary file beside it. */
    juce::Result writeFileSafely (const juce::File& file, const juce::MemoryBlock& data)
    {
        if (! file.getParentDirectory().isDirectory())
            return juce::Result::fail ("cannot write " + file.getFullPathName() + ": its folder does not exist");

        // The second step runs only if the first succeeded, so an existing file is not replaced by
        // a half-written one. The temporary file is removed when this object goes out of scope.
        juce::TemporaryFile temporary (file);
        if (! temporary.getFile().replaceWithData (data.getData(), data.getSize())
            || ! temporary.overwriteTargetFileWithTemporary())
            return juce::Result::fail ("cannot write " + file.getFullPathName());

        return juce::Result::ok();
    }
} // namespace

juce::Result applyOptions (JangleboltProcessor& processor, const RenderOptions& options)
{
    // Order decides which value wins: the preset is loaded over the state, and the single settings
    // come last. If the same ID is set twice, the later value stands. A failure does not undo the
    // steps before it, so the processor should then be discarded.
    if (options.state.has_value())
        if (auto restored = restoreState (processor, *options.state); restored.failed())
            return restored;

    if (options.preset.has_value())
        if (auto loaded = loadPreset (processor, *options.preset); loaded.failed())
            return loaded;

    for (const auto& setting : options.settings)
        if (auto applied = applyParameterSetting (processor, setting); applied.failed())
            return applied;

    return juce::Result::ok();
}

juce::Result saveRequestedFiles (JangleboltProcessor& processor, const RenderOptions& options)
{
    // The state is written first. If the preset then fails, the state file stays on disk although
    // the call reports failure.
    if (options.saveState.has_value())
    {
        juce::MemoryBlock state;
        processor.getStateInformation (state);
        if (auto written = writeFileSafely (*options.saveState, state); written.failed())
            return written;
    }

    if (options.savePreset.has_value())
        if (auto saved = processor.savePresetFile (*options.savePreset); saved.failed())
            return saved;

    return juce::Result::ok();
}

juce::String listPresets()
{
    juce::String text;
    for (const auto& name : factoryPresetNames)
        text << name << "\n";

    // User presets are shown by file name without the extension, so they read like the factory
    // names above them.
    for (const auto& file : listUserPresetFiles (getUserPresetsFolder()))
        text << file.getFileNameWithoutExtension() << "\n";

    return text;
}

} // namespace janglebolt::render
