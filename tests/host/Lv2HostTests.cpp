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
    // The parameters are the control ports, in port order, so in the
    // plug-in's own order; the host adds its bypass (the plug-in's
    // lv2:enabled port) and hides the free-wheeling one.
    juce::StringArray expected (names, 14);
    expected.add ("Bypass");
    EXPECT_EQ (hostedNames, expected) << hostedNames.joinIntoString (", ").toStdString();
    EXPECT_EQ (instance->getBypassParameter(), instance->getParameters().getLast());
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

namespace
{
juce::AudioProcessorParameter* findHostedParameter (juce::AudioPluginInstance& instance, const juce::String& name)
{
    for (auto* parameter : instance.getParameters())
        if (parameter->getName (100) == name)
            return parameter;
    return nullptr;
}

// Lets the hosted instance take pending parameter changes: the host hands
// them over with the next block.
void playOneBlock (juce::AudioPluginInstance& instance)
{
    juce::AudioBuffer<float> block (2, blockSize);
    block.clear();
    juce::MidiBuffer midi;
    instance.processBlock (block, midi);
}

// The plug-in's own saved value of a parameter, read from the host's LV2
// state, where the framework keeps the plug-in's state as one base64 string;
// NaN when it cannot be found.
double savedPlainValue (juce::AudioPluginInstance& instance, const juce::String& id)
{
    juce::MemoryBlock hostState;
    instance.getStateInformation (hostState);
    const auto text = hostState.toString();
    const auto property = text.indexOf ("StateString");
    const auto open = property < 0 ? -1 : text.indexOf (property, "\"");
    const auto close = open < 0 ? -1 : text.indexOf (open + 1, "\"");
    juce::MemoryBlock pluginState;
    if (close < 0 || ! pluginState.fromBase64Encoding (text.substring (open + 1, close)))
        return std::numeric_limits<double>::quiet_NaN();
    const auto xml = juce::AudioProcessor::getXmlFromBinary (pluginState.getData(), (int) pluginState.getSize());
    if (xml == nullptr)
        return std::numeric_limits<double>::quiet_NaN();
    for (auto* param : xml->getChildWithTagNameIterator ("PARAM"))
        if (param->getStringAttribute ("id") == id)
            return param->getDoubleAttribute ("value", std::numeric_limits<double>::quiet_NaN());
    return std::numeric_limits<double>::quiet_NaN();
}
} // namespace

// A generic host builds its menu for a choice from the description's scale
// points (this host reads them through lilv) and sends the chosen point's
// value. Each entry must select the choice it is labelled with, as the
// plug-in's own saved state tells.
TEST_F (HostedLv2, ChoiceMenusFromTheScalePointsSelectTheNamedChoice)
{
    const std::pair<const char*, juce::StringArray> choices[] = {
        { "Material", { "Wire", "Sheet Metal", "Wood", "Paper" } },
        { "Behavior", { "Buzz", "Rattle", "Scrape" } },
    };
    instance->setPlayConfigDetails (2, 2, 44100.0, blockSize);
    instance->prepareToPlay (44100.0, blockSize);

    for (const auto& [name, labels] : choices)
    {
        auto* parameter = findHostedParameter (*instance, name);
        ASSERT_NE (parameter, nullptr) << name;
        EXPECT_EQ (parameter->getNumSteps(), labels.size()) << name;
        EXPECT_EQ (parameter->getAllValueStrings().joinIntoString (", "), labels.joinIntoString (", ")) << name;

        // From the last entry back, so that every step changes the choice.
        for (int index = labels.size(); --index >= 0;)
        {
            const auto& label = labels[index];
            SCOPED_TRACE ((juce::String (name) + " " + label).toStdString());
            parameter->setValueNotifyingHost (parameter->getValueForText (label));
            playOneBlock (*instance);
            EXPECT_EQ (parameter->getText (parameter->getValue(), 100), label);
            EXPECT_EQ (savedPlainValue (*instance, juce::String (name).toLowerCase()), (double) index);
        }
    }
    instance->releaseResources();
}
