// Loads the built LV2 bundle through the framework's LV2 hosting code (lilv
// underneath, as Linux hosts use), checks what a host reads from it, and
// renders the demo loop through it for comparison with the renderer.

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

namespace
{
const juce::String pluginUri { "https://pellmoorworks.com/plugins/janglebolt" };
constexpr int blockSize = 512;

juce::AudioBuffer<float> readWav (const juce::File& file, double& sampleRate)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
    if (reader == nullptr)
        return {};
    sampleRate = reader->sampleRate;
    juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
    return audio;
}

// Runs the command-line renderer on the demo loop with extra options and
// reads back its output.
juce::AudioBuffer<float> renderWithTool (const juce::StringArray& options)
{
    const auto output = juce::File::createTempFile (".wav");
    juce::StringArray command { JANGLEBOLT_RENDER, JANGLEBOLT_DEMO_LOOP, output.getFullPathName(),
                                "--block", juce::String (blockSize), "--bits", "32" };
    command.addArray (options);
    juce::ChildProcess process;
    if (! process.start (command) || ! process.waitForProcessToFinish (120000) || process.getExitCode() != 0)
        return {};
    double rate = 0.0;
    auto audio = readWav (output, rate);
    output.deleteFile();
    return audio;
}

class HostedLv2 : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The host finds plug-ins on its LV2 search path: add the folder that
        // holds the build's bundle.
        const juce::File bundle (JANGLEBOLT_LV2_BUNDLE);
        ASSERT_TRUE (bundle.isDirectory()) << JANGLEBOLT_LV2_BUNDLE;
        format.searchPathsForPlugins (juce::FileSearchPath (bundle.getParentDirectory().getFullPathName()), true, false);
        juce::OwnedArray<juce::PluginDescription> types;
        format.findAllTypesForFile (types, pluginUri);
        ASSERT_EQ (types.size(), 1);
        description = *types[0];

        juce::String error;
        instance = format.createInstanceFromDescription (description, 44100.0, blockSize, error);
        ASSERT_NE (instance, nullptr) << error;
    }

    void TearDown() override
    {
        instance.reset();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    }

    juce::LV2PluginFormat format;
    juce::PluginDescription description;
    std::unique_ptr<juce::AudioPluginInstance> instance;
};
} // namespace

TEST_F (HostedLv2, DescriptionAndParametersAsAHostReadsThem)
{
    EXPECT_EQ (description.name, juce::String ("Janglebolt"));
    EXPECT_EQ (description.manufacturerName, juce::String ("Pellmoor Works"));
    EXPECT_EQ (description.fileOrIdentifier, pluginUri);
    EXPECT_EQ (description.numInputChannels, 2);
    EXPECT_EQ (description.numOutputChannels, 2);

    const char* names[] = { "Contact", "Tightness", "Weight", "Decay", "Sensitivity", "Tone", "Trigger Low",
                            "Trigger High", "Material", "Behavior", "Mix", "Output", "Bypass", "Auto Gain" };
    juce::StringArray hostedNames;
    for (auto* parameter : instance->getParameters())
        hostedNames.add (parameter->getName (100));
    // The LV2 host lists the parameters in the order of their addresses and
    // adds one of its own in front, "Bypass", for the plug-in's standard
    // enabled port; so "Bypass" shows twice and everything else once.
    EXPECT_EQ (hostedNames.size(), 15) << hostedNames.joinIntoString (", ").toStdString();
    EXPECT_EQ (hostedNames[0], juce::String ("Bypass"));
    hostedNames.remove (0);
    hostedNames.sort (false);
    juce::StringArray expected (names, 14);
    expected.sort (false);
    EXPECT_EQ (hostedNames, expected) << hostedNames.joinIntoString (", ").toStdString();
}

TEST_F (HostedLv2, RendersTheDemoLoopLikeTheRendererWithoutDelayCompensation)
{
    double rate = 0.0;
    const auto input = readWav (juce::File (JANGLEBOLT_DEMO_LOOP), rate);
    ASSERT_EQ (input.getNumChannels(), 2);
    ASSERT_GT (input.getNumSamples(), 0);

    instance->setPlayConfigDetails (2, 2, rate, blockSize);
    instance->prepareToPlay (rate, blockSize);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);

    juce::AudioBuffer<float> output (2, input.getNumSamples());
    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;
    for (int start = 0; start < input.getNumSamples(); start += blockSize)
    {
        const auto length = juce::jmin (blockSize, input.getNumSamples() - start);
        block.setSize (2, length, false, false, true);
        for (int channel = 0; channel < 2; ++channel)
            block.copyFrom (channel, 0, input, channel, start, length);
        instance->processBlock (block, midi);
        for (int channel = 0; channel < 2; ++channel)
            output.copyFrom (channel, start, block, channel, 0, length);
    }
    const auto latency = instance->getLatencySamples();
    instance->releaseResources();

    // A host without delay compensation plays exactly what the processor
    // produced: the renderer's raw output.
    const auto raw = renderWithTool ({ "--raw" });
    ASSERT_EQ (raw.getNumSamples(), output.getNumSamples());
    float largestDifference = 0.0f;
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < output.getNumSamples(); ++i)
            largestDifference = juce::jmax (largestDifference, std::abs (output.getSample (channel, i) - raw.getSample (channel, i)));
    EXPECT_LE (largestDifference, 1.0e-6f);
    EXPECT_GT (output.getRMSLevel (0, 0, output.getNumSamples()), 0.01f);

    // The renderer's default output is aligned as a compensating host plays
    // it: the same samples, earlier by the latency the plug-in reports.
    EXPECT_EQ (latency, 61);
    const auto aligned = renderWithTool ({});
    ASSERT_EQ (aligned.getNumSamples(), output.getNumSamples());
    largestDifference = 0.0f;
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i + latency < output.getNumSamples(); ++i)
            largestDifference = juce::jmax (largestDifference, std::abs (output.getSample (channel, i + latency) - aligned.getSample (channel, i)));
    EXPECT_LE (largestDifference, 1.0e-6f);
}
