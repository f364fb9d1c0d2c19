// The built LV2 bundle in the smallest host there is (MinimalLilvHost: lilv
// and a URID map, nothing else), against the command-line renderer: every
// port set, blocks of any length, deactivate and activate, saved state from
// this release and from projects of the earlier one, factory presets from the
// host's menu, the host's bypass, and the real-time rules in run().

#include "MinimalLilvHost.h"

#include "support/AllocationCounter.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <thread>

// Counts the mutex locks the calling thread takes while counting; the
// executable's definition comes before the C library's for every library it
// loads, the plug-in included.
namespace
{
thread_local bool countingLocks = false;
thread_local int lockCount = 0;
} // namespace
extern "C" int pthread_mutex_lock (pthread_mutex_t* mutex)
{
    // The C library's own, found once (its lookup takes no such lock).
    using Lock = int (*) (pthread_mutex_t*);
    static const auto real = reinterpret_cast<Lock> (dlsym (RTLD_NEXT, "pthread_mutex_lock"));
    if (countingLocks)
        ++lockCount;
    return real (mutex);
}

namespace
{
constexpr double sampleRate = 44100.0;
constexpr int latency = 61;

struct Stereo
{
    std::vector<float> left, right;
    size_t size() const { return left.size(); }
};

Stereo readWav (const juce::File& file)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
    if (reader == nullptr)
        return {};
    juce::AudioBuffer<float> audio ((int)reader->numChannels, (int)reader->lengthInSamples);
    reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
    Stereo result;
    result.left.assign (audio.getReadPointer (0), audio.getReadPointer (0) + audio.getNumSamples());
    result.right.assign (audio.getReadPointer (audio.getNumChannels() - 1),
                         audio.getReadPointer (audio.getNumChannels() - 1) + audio.getNumSamples());
    return result;
}

const Stereo& demoLoop()
{
    static const Stereo loop = readWav (juce::File (JANGLEBOLT_DEMO_LOOP));
    return loop;
}

/** The renderer's output for the demo loop as the processor produced it
    (no latency compensation, as these hosts play it). */
Stereo render (const juce::StringArray& options)
{
    const auto output = juce::File::createTempFile (".wav");
    juce::StringArray command{
        JANGLEBOLT_RENDER, JANGLEBOLT_DEMO_LOOP, output.getFullPathName(), "--raw", "--bits", "32"
    };
    command.addArray (options);
    juce::ChildProcess process;
    if (!process.start (command) || !process.waitForProcessToFinish (120000) || process.getExitCode() != 0)
        return {};
    auto audio = readWav (output);
    output.deleteFile();
    return audio;
}

float largestDifference (const Stereo& a, const Stereo& b)
{
    if (a.size() != b.size())
        return INFINITY;
    float worst = 0.0f;
    for (size_t i = 0; i < a.size(); ++i)
        worst = std::max ({ worst, std::abs (a.left[i] - b.left[i]), std::abs (a.right[i] - b.right[i]) });
    return worst;
}

/** Runs `input` from `start` for `length` frames in blocks cycling through `blocks`. */
void play (MinimalLilvHost::Instance& instance,
           const Stereo& input,
           Stereo& output,
           size_t start,
           size_t length,
           std::initializer_list<uint32_t> blocks = { 512 })
{
    auto next = blocks.begin();
    for (size_t done = start; done < start + length;)
    {
        const auto frames = (uint32_t)std::min<size_t> (*next, start + length - done);
        instance.run (input.left.data() + done, input.right.data() + done, frames, output.left, output.right);
        done += frames;
        if (++next == blocks.end())
            next = blocks.begin();
    }
}

/** A non-default value for every parameter port, and the renderer's words
    for the same sound. The trigger edges are given crossed. */
struct PortSetting
{
    const char* symbol;
    float value;
    const char* renderer;
};

const PortSetting everyPort[] = {
    { "contact", 0.71f, "contact=0.71" },
    { "tightness", 0.33f, "tightness=0.33" },
    { "weight", 0.62f, "weight=0.62" },
    { "decay", 900.0f, "decay=900" },
    { "sensitivity", 6.0f, "sensitivity=6" },
    { "tone", 0.7f, "tone=0.7" },
    { "triggerLow", 9000.0f, "triggerLow=9000" },
    { "triggerHigh", 150.0f, "triggerHigh=150" },
    { "material", 2.0f, "material=Wood" },
    { "behavior", 1.0f, "behavior=Rattle" },
    { "mix", 0.8f, "mix=0.8" },
    { "output", -3.0f, "output=-3" },
    { "bypass", 0.0f, "bypass=off" },
    { "autoGain", 0.0f, "autoGain=off" },
};

juce::StringArray rendererSettings()
{
    juce::StringArray options;
    for (const auto& setting : everyPort)
        options.addArray ({ "--set", setting.renderer });
    return options;
}

class MinimalHost : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (host.hasPlugin()) << JANGLEBOLT_LV2_BUNDLE;
        ASSERT_GT (demoLoop().size(), 0u);
    }

    MinimalLilvHost::Instance* make()
    {
        auto* instance = host.instantiate (sampleRate);
        instances.push_back (instance);
        return instance;
    }

    void TearDown() override
    {
        for (auto* instance : instances)
            host.destroy (instance);
    }

    Stereo renderThrough (MinimalLilvHost::Instance& instance, std::initializer_list<uint32_t> blocks = { 512 })
    {
        Stereo output;
        lilv_instance_activate (instance.lilv);
        play (instance, demoLoop(), output, 0, demoLoop().size(), blocks);
        lilv_instance_deactivate (instance.lilv);
        return output;
    }

    MinimalLilvHost host{ JANGLEBOLT_LV2_BUNDLE };
    std::vector<MinimalLilvHost::Instance*> instances;
};

/** The state text of the earlier release's Ardour project, as a state file
    for the renderer. */
juce::File fixtureStateFile()
{
    const auto turtle =
        juce::File (JANGLEBOLT_ARDOUR_FIXTURE).getChildFile ("plugins/191/state1/state.ttl").loadFileAsString();
    const auto start = turtle.indexOf ("StateString> \"");
    const auto text = turtle.substring (start + 14).upToFirstOccurrenceOf ("\"", false, false);
    juce::MemoryBlock state;
    if (start < 0 || !state.fromBase64Encoding (text))
        return {};
    const auto file = juce::File::createTempFile (".state");
    file.replaceWithData (state.getData(), state.getSize());
    return file;
}
} // namespace

TEST_F (MinimalHost, OffersOnlyTheUridMapAndGetsTheRenderersSoundInBlocksOfAnyLength)
{
    const auto expected = render (rendererSettings());
    ASSERT_EQ (expected.size(), demoLoop().size());

    auto* instance = make();
    ASSERT_NE (instance, nullptr);
    for (const auto& setting : everyPort)
        instance->set (setting.symbol, setting.value);

    // 8192 is more than the plug-in prepares when no host says: it splits.
    const auto output = renderThrough (*instance, { 1, 7, 512, 4096, 8192 });
    EXPECT_EQ (largestDifference (output, expected), 0.0f);
    EXPECT_EQ (instance->get ("latency"), (float)latency);
}

namespace
{
int threadsOfThisProcess()
{
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator ("/proc/self/task"))
        count += entry.is_directory() ? 1 : 0;
    return count;
}
} // namespace

// A host's test child (lv2lint forks one per plug-in) must be able to exit
// after cleanup: the plug-in starts no thread of its own on the DSP side.
TEST_F (MinimalHost, StartsNoThreadOfItsOwn)
{
    const auto before = threadsOfThisProcess();
    auto* instance = make();
    ASSERT_NE (instance, nullptr);
    Stereo output;
    lilv_instance_activate (instance->lilv);
    play (*instance, demoLoop(), output, 0, 44100);
    LilvState* state = host.saveState (*instance);
    ASSERT_NE (state, nullptr);
    host.restoreState (*instance, state);
    lilv_state_free (state);
    play (*instance, demoLoop(), output, 44100, 4096);
    // Give a thread that a call might have started the time to show up.
    std::this_thread::sleep_for (std::chrono::milliseconds (200));
    EXPECT_EQ (threadsOfThisProcess(), before);
}

TEST_F (MinimalHost, PortsAtTheirDefaultsGiveTheDefaultSound)
{
    auto* instance = make();
    ASSERT_NE (instance, nullptr);
    EXPECT_EQ (largestDifference (renderThrough (*instance), render ({})), 0.0f);
}

TEST_F (MinimalHost, ActivateStartsFromRestAfterDeactivate)
{
    auto* used = make();
    auto* fresh = make();
    ASSERT_NE (used, nullptr);
    ASSERT_NE (fresh, nullptr);

    // Ringing from a loud second of audio, then deactivate and activate.
    Stereo ignored;
    lilv_instance_activate (used->lilv);
    play (*used, demoLoop(), ignored, 0, 44100);
    lilv_instance_deactivate (used->lilv);

    lilv_instance_activate (used->lilv);
    const Stereo silence{ std::vector<float> (22050, 0.0f), std::vector<float> (22050, 0.0f) };
    Stereo afterSilence;
    play (*used, silence, afterSilence, 0, silence.size());
    for (size_t i = 0; i < afterSilence.size(); ++i)
        ASSERT_TRUE (afterSilence.left[i] == 0.0f && afterSilence.right[i] == 0.0f) << "the tail sounds at frame " << i;
    lilv_instance_deactivate (used->lilv);

    // And from rest it plays as a fresh instance does. The auto gain's
    // learnt correction is kept across a new preparation on purpose (as a
    // saved state keeps it), so it is off for this comparison.
    used->set ("autoGain", 0.0f);
    fresh->set ("autoGain", 0.0f);
    lilv_instance_activate (used->lilv);
    Stereo again;
    play (*used, demoLoop(), again, 0, 88200);
    lilv_instance_deactivate (used->lilv);
    Stereo first;
    lilv_instance_activate (fresh->lilv);
    play (*fresh, demoLoop(), first, 0, 88200);
    EXPECT_EQ (largestDifference (again, first), 0.0f);
}

TEST_F (MinimalHost, RunTakesNoLockAndAllocatesNothing)
{
    auto* instance = make();
    ASSERT_NE (instance, nullptr);
    lilv_instance_activate (instance->lilv);
    Stereo output;
    output.left.reserve (demoLoop().size());
    output.right.reserve (demoLoop().size());
    play (*instance, demoLoop(), output, 0, 4096);

    // Every port changed between blocks, blocks longer than prepared, and a
    // block of no frames at all.
    instance->scratchLeft.reserve (16384);
    instance->scratchRight.reserve (16384);
    instance->outLeft.reserve (16384);
    instance->outRight.reserve (16384);
    size_t allocations = 0;
    lockCount = 0;
    size_t position = 4096;
    for (const auto& setting : everyPort)
    {
        instance->set (setting.symbol, setting.value);
        for (const uint32_t frames : { 0u, 3u, 8192u })
        {
            instance->scratchLeft.assign (demoLoop().left.data() + position,
                                          demoLoop().left.data() + position + frames);
            instance->scratchRight.assign (demoLoop().right.data() + position,
                                           demoLoop().right.data() + position + frames);
            instance->outLeft.assign (frames, 0.0f);
            instance->outRight.assign (frames, 0.0f);
            lilv_instance_connect_port (instance->lilv, 0, instance->scratchLeft.data());
            lilv_instance_connect_port (instance->lilv, 1, instance->scratchRight.data());
            lilv_instance_connect_port (instance->lilv, 2, instance->outLeft.data());
            lilv_instance_connect_port (instance->lilv, 3, instance->outRight.data());
            {
                const ScopedAllocationCounter counter;
                countingLocks = true;
                lilv_instance_run (instance->lilv, frames);
                countingLocks = false;
                allocations += counter.getCount();
            }
            position += frames;
        }
    }
    EXPECT_EQ (allocations, 0u);
    EXPECT_EQ (lockCount, 0);

    // A first block whose ports differ from the prepared values restarts
    // the signal path from rest (as for ffmpeg's filter): still nothing.
    auto* fresh = make();
    ASSERT_NE (fresh, nullptr);
    lilv_instance_activate (fresh->lilv);
    for (const auto& setting : everyPort)
        fresh->set (setting.symbol, setting.value);
    std::vector<float> in (512, 0.1f), outLeft (512), outRight (512);
    lilv_instance_connect_port (fresh->lilv, 0, in.data());
    lilv_instance_connect_port (fresh->lilv, 1, in.data());
    lilv_instance_connect_port (fresh->lilv, 2, outLeft.data());
    lilv_instance_connect_port (fresh->lilv, 3, outRight.data());
    lockCount = 0;
    {
        const ScopedAllocationCounter counter;
        countingLocks = true;
        lilv_instance_run (fresh->lilv, 512);
        countingLocks = false;
        EXPECT_EQ (counter.getCount(), 0u);
    }
    EXPECT_EQ (lockCount, 0);
}

TEST_F (MinimalHost, SavedStateReopensExactlyAndGivesTheHostItsPortValues)
{
    auto* original = make();
    ASSERT_NE (original, nullptr);
    for (const auto& setting : everyPort)
        original->set (setting.symbol, setting.value);
    lilv_instance_activate (original->lilv);
    Stereo ignored;
    play (*original, demoLoop(), ignored, 0, 4096);
    LilvState* saved = host.saveState (*original);
    ASSERT_NE (saved, nullptr);

    auto* reopened = make();
    ASSERT_NE (reopened, nullptr);
    host.restoreState (*reopened, saved);
    for (const auto& setting : everyPort)
        EXPECT_EQ (reopened->get (setting.symbol), setting.value) << setting.symbol;
    EXPECT_EQ (largestDifference (renderThrough (*reopened), render (rendererSettings())), 0.0f);
    lilv_state_free (saved);
}

TEST_F (MinimalHost, AProjectOfTheEarlierReleaseReopensWithItsSound)
{
    // The Ardour project holds the sound in the plug-in's state only; the
    // host's ports stay at the description's defaults.
    const auto stateFile = fixtureStateFile();
    ASSERT_TRUE (stateFile.existsAsFile());
    const auto expected = render ({ "--state", stateFile.getFullPathName() });
    stateFile.deleteFile();
    ASSERT_GT (largestDifference (expected, render ({})), 0.01f) << "the fixture holds the default sound";

    for (const bool restoreBeforeActivate : { true, false })
    {
        LilvState* state = host.loadStateFile (juce::File (JANGLEBOLT_ARDOUR_FIXTURE)
                                                   .getChildFile ("plugins/191/state1/state.ttl")
                                                   .getFullPathName()
                                                   .toStdString());
        ASSERT_NE (state, nullptr);
        auto* instance = make();
        ASSERT_NE (instance, nullptr);
        Stereo output;
        if (restoreBeforeActivate)
        {
            // jalv's order.
            host.restoreState (*instance, state);
            output = renderThrough (*instance);
        }
        else
        {
            // Ardour's: activate, a block, deactivate, activate, restore.
            lilv_instance_activate (instance->lilv);
            const std::vector<float> none (64, 0.0f);
            Stereo ignored;
            instance->run (none.data(), none.data(), 64, ignored.left, ignored.right);
            lilv_instance_deactivate (instance->lilv);
            lilv_instance_activate (instance->lilv);
            host.restoreState (*instance, state);
            play (*instance, demoLoop(), output, 0, demoLoop().size());
        }
        EXPECT_EQ (largestDifference (output, expected), 0.0f) << (restoreBeforeActivate ? "jalv" : "Ardour");
        EXPECT_EQ (instance->get ("mix"), 0.35f) << "the host's port keeps its default";

        // A port the host sets afterwards is applied: what it set, it gets.
        instance->set ("mix", 0.2f);
        Stereo more;
        play (*instance, demoLoop(), more, 0, 512);
        LilvState* after = host.saveState (*instance);
        ASSERT_NE (after, nullptr);
        auto* check = make();
        host.restoreState (*check, after);
        EXPECT_EQ (check->get ("mix"), 0.2f);
        lilv_state_free (after);
        lilv_state_free (state);
    }
}

TEST_F (MinimalHost, FactoryPresetsFromTheHostsMenuSoundAsTheRenderersPresets)
{
    for (const char* name : { "Sandpaper", "Chain on Strings" })
    {
        LilvState* preset = host.loadPreset (name);
        ASSERT_NE (preset, nullptr) << name;
        auto* instance = make();
        ASSERT_NE (instance, nullptr);
        host.restoreState (*instance, preset);
        EXPECT_EQ (largestDifference (renderThrough (*instance), render ({ "--preset", name })), 0.0f) << name;
        lilv_state_free (preset);
    }
}

TEST_F (MinimalHost, TheHostsBypassPlaysTheDelayedInput)
{
    auto* instance = make();
    ASSERT_NE (instance, nullptr);
    instance->set ("enabled", 0.0f);
    EXPECT_EQ (largestDifference (renderThrough (*instance), render ({ "--bypassed" })), 0.0f);
    EXPECT_EQ (instance->get ("bypass"), 0.0f) << "the bypass parameter's port is its own";
}
