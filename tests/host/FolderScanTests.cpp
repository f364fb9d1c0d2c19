// A host scanning its VST3 folder, as hosts do at start-up, rather than
// being handed the bundle. The folder is the build's own unless
// JANGLEBOLT_VST3_SCAN_FOLDER names another (the package test points it at
// the installed system folder).
#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

namespace
{
juce::File folderToScan()
{
    const auto chosen = juce::SystemStats::getEnvironmentVariable ("JANGLEBOLT_VST3_SCAN_FOLDER", {});
    if (chosen.isNotEmpty())
        return juce::File (chosen);
    return juce::File (JANGLEBOLT_VST3_BUNDLE).getLinkedTarget().getParentDirectory();
}
} // namespace

TEST (Vst3FolderScan, FindsJangleboltAndItLoads)
{
    const auto folder = folderToScan();
    ASSERT_TRUE (folder.isDirectory()) << folder.getFullPathName();

    juce::VST3PluginFormat format;
    const auto files = format.searchPathsForPlugins (juce::FileSearchPath (folder.getFullPathName()), true, false);

    juce::OwnedArray<juce::PluginDescription> found;
    for (const auto& file : files)
        if (juce::File (file).getFileName() == "Janglebolt.vst3")
            format.findAllTypesForFile (found, file);

    ASSERT_EQ (found.size(), 1) << "scanned " << folder.getFullPathName() << ": " << files.joinIntoString (", ");
    EXPECT_EQ (found[0]->name, juce::String ("Janglebolt"));
    EXPECT_EQ (found[0]->manufacturerName, juce::String ("Pellmoor Works"));
    EXPECT_TRUE (found[0]->fileOrIdentifier.startsWith (folder.getFullPathName()));

    juce::String error;
    auto instance = format.createInstanceFromDescription (*found[0], 48000.0, 512, error);
    ASSERT_NE (instance, nullptr) << error;
    EXPECT_EQ (instance->getName(), juce::String ("Janglebolt"));
    instance.reset();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
}
