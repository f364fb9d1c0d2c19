// The program's audio settings offer JACK next to ALSA, and the processor
// plays through it. Run against a dummy JACK server (run-with-jack.sh).

#include "processor/JangleboltProcessor.h"

#include <juce_audio_utils/juce_audio_utils.h>

#include <gtest/gtest.h>

#include <atomic>

namespace
{
/** Passes the device's blocks on to the player and counts them. */
struct CountingCallback : juce::AudioIODeviceCallback
{
    // Keeps only a reference, so the player must outlive this object; in the test it is declared
    // first and destroyed later.
    explicit CountingCallback (juce::AudioIODeviceCallback& next) : player (next) {}

    void audioDeviceIOCallbackWithContext (const float* const* inputs,
                                           int numInputs,
                                           float* const* outputs,
                                           int numOutputs,
                                           int numSamples,
                                           const juce::AudioIODeviceCallbackContext& context) override
    {
        // The player runs before the count goes up, so a counted block has already been through
        // it.
        player.audioDeviceIOCallbackWithContext (inputs, numInputs, outputs, numOutputs, numSamples, context);
        blocks.fetch_add (1);
    }
    void audioDeviceAboutToStart (juce::AudioIODevice* device) override { player.audioDeviceAboutToStart (device); }
    void audioDeviceStopped() override { player.audioDeviceStopped(); }

    juce::AudioIODeviceCallback& player;
    // Atomic because the audio thread adds to it while the test thread polls it.
    std::atomic<int> blocks { 0 };
};
} // namespace

TEST (JackDevice, IsOfferedAndTheProcessorPlaysThroughIt)
{
    juce::AudioDeviceManager devices;
    juce::StringArray typeNames;
    for (auto* type : devices.getAvailableDeviceTypes())
        typeNames.add (type->getTypeName());
    ASSERT_TRUE (typeNames.contains ("JACK")) << typeNames.joinIntoString (", ").toStdString();
    EXPECT_TRUE (typeNames.contains ("ALSA"));

    devices.setCurrentAudioDeviceType ("JACK", true);
    // Asks for two inputs and two outputs with no saved setup; the false turns off falling back to
    // a default device on failure.
    const auto error = devices.initialise (2, 2, nullptr, false);
    ASSERT_TRUE (error.isEmpty()) << error.toStdString();
    // An empty error does not prove that a device is open, and the pointer is used again at the
    // end.
    ASSERT_NE (devices.getCurrentAudioDevice(), nullptr) << "no JACK server to play through";

    JangleboltProcessor processor;
    juce::AudioProcessorPlayer player;
    player.setProcessor (&processor);
    CountingCallback counter (player);
    devices.addAudioCallback (&counter);

    // Waits in 50 ms naps, at most 100 of them (5 s), and leaves early once 20 blocks have
    // arrived.
    for (int waited = 0; waited < 5000 && counter.blocks.load() < 20; waited += 50)
        juce::Thread::sleep (50);

    // Order matters: the device stops calling the counter before the player lets go of the
    // processor.
    devices.removeAudioCallback (&counter);
    player.setProcessor (nullptr);

    EXPECT_GE (counter.blocks.load(), 20) << "the processor received too few blocks through JACK";
    EXPECT_EQ (processor.getSampleRate(), devices.getCurrentAudioDevice()->getCurrentSampleRate());
    EXPECT_EQ (processor.getTotalNumInputChannels(), 2);
}
