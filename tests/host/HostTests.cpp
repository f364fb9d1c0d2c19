/*
 * Loads the built VST3 bundle through JUCE's hosting classes and checks what a host sees:
 * description, parameters, latency, channel layouts, sound, saved state and editor. The fixture
 * scans the bundle, keeps its one description and creates a new instance from it for each test;
 * the state test uses the same description for a second instance. Much of the hosting work arrives
 * through the message loop, so tests pump messages before reading results that may come late. The
 * main function therefore keeps the framework initialised around the whole run.
 */
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

namespace
{
// Resolves the path if it is a symbolic link, so the scan gets the real bundle folder.
const juce::File bundle { juce::File (JANGLEBOLT_VST3_BUNDLE).getLinkedTarget() };

// The wrapper turns each string parameter ID into a 31-bit VST3 ID with a
// Java-style string hash; hosts store automation under these numbers.
juce::String vst3ParameterId (const juce::String& id)
{
    // Unsigned arithmetic lets long IDs wrap around without undefined behaviour. For "mix" the
    // steps are 109, then 109 x 31 + 105 = 3484, then 3484 x 31 + 120 = 108124.
    std::uint32_t hash = 0;
    for (auto c : id.toStdString())
        hash = hash * 31u + (std::uint32_t) (unsigned char) c;
    // Clearing the top bit keeps the number non-negative as an int, so the decimal text has no
    // minus sign.
    return juce::String ((int) (hash & 0x7fffffffu));
}

// Runs the message loop for the given time so that queued callbacks are delivered. It has to be
// called on the message thread, which here is the thread running the tests.
void pumpMessages (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

class HostedPlugin : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (bundle.isDirectory()) << bundle.getFullPathName();
        juce::OwnedArray<juce::PluginDescription> types;
        format.findAllTypesForFile (types, bundle.getFullPathName());
        // The count is asserted before types[0] is read. The description is then copied, since the
        // array that owns it ends with this function.
        ASSERT_EQ (types.size(), 1);
        description = *types[0];

        juce::String error;
        instance = format.createInstanceFromDescription (description, 48000.0, 512, error);
        ASSERT_NE (instance, nullptr) << error;
    }

    void TearDown() override
    {
        // The instance goes first, then the loop runs briefly so that clean-up messages are
        // handled before the next test starts.
        instance.reset();
        pumpMessages (10);
    }

    juce::VST3PluginFormat format;
    juce::PluginDescription description;
    std::unique_ptr<juce::AudioPluginInstance> instance;
};
} // namespace

TEST_F (HostedPlugin, DescriptionNamesTheProductAndMaker)
{
    EXPECT_EQ (description.name, juce::String ("Janglebolt"));
    EXPECT_EQ (description.manufacturerName, juce::String ("Pellmoor Works"));
    EXPECT_EQ (description.version, juce::String ("0.1.1"));
    EXPECT_EQ (description.category, juce::String ("Fx|Distortion"));
    EXPECT_FALSE (description.isInstrument);
    EXPECT_EQ (description.numInputChannels, 2);
    EXPECT_EQ (description.numOutputChannels, 2);
}

TEST_F (HostedPlugin, FourteenParametersInOrderWithBypassMarked)
{
    // Both arrays are in index order and must stay in step with each other. Renaming an ID changes
    // its hash, and with it the number under which hosts have stored automation.
    const char* ids[] = { "contact", "tightness", "weight", "decay", "sensitivity", "tone", "triggerLow",
                          "triggerHigh", "material", "behavior", "mix", "output", "bypass", "autoGain" };
    const char* names[] = { "Contact", "Tightness", "Weight", "Decay", "Sensitivity", "Tone", "Trigger Low",
                            "Trigger High", "Material", "Behavior", "Mix", "Output", "Bypass", "Auto Gain" };

    const auto& parameters = instance->getParameters();
    ASSERT_EQ (parameters.size(), 14);

    for (int i = 0; i < 14; ++i)
    {
        // The parameter ID is available from the hosted parameter class, not from the base class
        // that the list returns.
        auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (parameters[i]);
        ASSERT_NE (hosted, nullptr);
        EXPECT_EQ (hosted->getParameterID(), vst3ParameterId (ids[i])) << ids[i];
        EXPECT_EQ (hosted->getName (100), juce::String (names[i]));
        EXPECT_TRUE (hosted->isAutomatable()) << ids[i];
    }

    auto* bypass = instance->getBypassParameter();
    ASSERT_NE (bypass, nullptr);
    EXPECT_EQ (bypass->getName (100), juce::String ("Bypass"));
    // Index 12 is the place of "bypass" in the list above, counted from zero.
    EXPECT_EQ (bypass->getParameterIndex(), 12);
}

TEST_F (HostedPlugin, LatencyTailAndMidi)
{
    instance->prepareToPlay (48000.0, 512);
    // Gives a latency change announced through the message loop time to reach the hosting side
    // before it is read.
    pumpMessages (200);

    // The expected latency comes from an equal oversampler: 2 channels, 4 doubling stages (16
    // times), and whole-sample latency. Changing the processor's oversampling or filter settings
    // means changing them here too.
    juce::dsp::Oversampling<float> reference (4, 2, juce::dsp::Oversampling<float>::filterHalfBandFIREquiripple, true, true);
    reference.initProcessing (512);
    EXPECT_EQ (instance->getLatencySamples(), juce::roundToInt (reference.getLatencyInSamples()));
    EXPECT_DOUBLE_EQ (instance->getTailLengthSeconds(), 2.5);
    EXPECT_FALSE (instance->acceptsMidi());
    EXPECT_FALSE (instance->producesMidi());
    instance->releaseResources();
}

TEST_F (HostedPlugin, AcceptsMatchingMonoOrStereoOnly)
{
    const auto layout = [] (juce::AudioChannelSet in, juce::AudioChannelSet out) {
        juce::AudioProcessor::BusesLayout result;
        result.inputBuses.add (in);
        result.outputBuses.add (out);
        return result;
    };

    EXPECT_TRUE (instance->checkBusesLayoutSupported (layout (juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo())));
    EXPECT_TRUE (instance->checkBusesLayoutSupported (layout (juce::AudioChannelSet::mono(), juce::AudioChannelSet::mono())));
    EXPECT_FALSE (instance->checkBusesLayoutSupported (layout (juce::AudioChannelSet::stereo(), juce::AudioChannelSet::mono())));
    // Input and output match here as well, so this shows that matching alone is not enough.
    EXPECT_FALSE (instance->checkBusesLayoutSupported (layout (juce::AudioChannelSet::create5point1(), juce::AudioChannelSet::create5point1())));
}

TEST_F (HostedPlugin, ProcessesAudioAndRestoresItsStateInAnotherInstance)
{
    instance->prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    for (int block = 0; block < 20; ++block)
    {
        // The sample index runs on across blocks, block 1 starting at 256, so the sine has no
        // jumps at block edges. Processing overwrites the buffer in place, so the checks below see
        // the last block's output.
        for (int i = 0; i < 256; ++i)
            for (int ch = 0; ch < 2; ++ch)
                buffer.setSample (ch, i, 0.5f * std::sin (0.05f * (float) (block * 256 + i)));
        instance->processBlock (buffer, midi);
    }
    EXPECT_GT (buffer.getMagnitude (0, 256), 0.0f);
    EXPECT_TRUE (std::isfinite (buffer.getMagnitude (0, 256)));

    auto* contact = instance->getParameters()[0];
    // The value is normalised from 0 to 1. It is set before the state is taken, so the block must
    // carry it.
    contact->setValueNotifyingHost (0.25f);
    juce::MemoryBlock state;
    instance->getStateInformation (state);
    instance->releaseResources();

    juce::String error;
    auto second = format.createInstanceFromDescription (description, 48000.0, 512, error);
    ASSERT_NE (second, nullptr) << error;
    second->setStateInformation (state.getData(), (int) state.getSize());
    // The restored value may reach the hosted parameter through the message loop, so the test
    // waits before reading it.
    pumpMessages (50);
    EXPECT_NEAR (second->getParameters()[0]->getValue(), 0.25f, 1e-6f);
}

TEST_F (HostedPlugin, ShowsItsEditorAtTheDesignSize)
{
    ASSERT_TRUE (instance->hasEditor());
    std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    pumpMessages (50);
    EXPECT_EQ (editor->getWidth(), 1200);
    EXPECT_EQ (editor->getHeight(), 840);
    // The caller owns the editor and must delete it while its processor still exists; TearDown
    // destroys the instance afterwards.
    editor.reset();
    pumpMessages (10);
}

TEST (Deliverables, StandaloneProgramIsBuilt)
{
    const juce::File program (JANGLEBOLT_STANDALONE);
    EXPECT_TRUE (program.existsAsFile()) << program.getFullPathName();
    EXPECT_EQ (program.getFileName(), juce::String ("Janglebolt"));
    // The size limit catches an empty or stub file that a mere existence check would accept.
    EXPECT_TRUE (program.hasFileExtension ("") && program.getSize() > 100000);
}

int main (int argc, char** argv)
{
    // Lives until main returns, so the message manager exists before the first fixture and after
    // the last one.
    juce::ScopedJuceInitialiser_GUI framework;
    ::testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}
