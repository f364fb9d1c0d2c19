/*
 * Runs the renderer on short generated files and compares what it writes and prints with the
 * input. The fixture gives each test a fresh folder holding half a second of stereo sine with a
 * little noise; a test starts the tool, checks the exit code first and only then reads the audio
 * or the JSON. Sample-exact comparison works because input and output are both 32-bit WAV unless a
 * test asks otherwise. main points the home folders elsewhere before the first test, and the tool
 * inherits that.
 */
#include "RenderToolSupport.h"

#include <cstdlib>

using namespace rendertool;

namespace
{
class RenderTool : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // createTempFile only picks an unused name, so the folder still has to be made before the
        // files can go in.
        folder = juce::File::createTempFile ("render-tool");
        ASSERT_TRUE (folder.createDirectory());
        input = folder.getChildFile ("input.wav");
        output = folder.getChildFile ("output.wav");
        writeWav (input, makeSignal (2, 22050, 44100.0), 44100.0);
    }

    void TearDown() override { folder.deleteRecursively(); }

    juce::File folder, input, output;
};
} // namespace

TEST_F (RenderTool, DryRenderIsTheInputSampleForSampleAndRawKeepsTheLatency)
{
    // With mix at 0 and the automatic gain off, no processed signal or level change should reach
    // the output, which is what makes exact equality a fair demand.
    const auto aligned = runTool ({ input.getFullPathName(), output.getFullPathName(), "--set", "mix=0", "--set",
                                    "autoGain=off", "--json" });
    ASSERT_EQ (aligned.exitCode, 0) << aligned.output;
    const auto summary = juce::JSON::parse (aligned.output);
    const int latency = (int) summary["latencySamples"];
    // A latency of 0 would leave the silent-start loop below empty and turn the shifted comparison
    // into a plain one.
    ASSERT_GT (latency, 0);

    const auto in = readAudio (input);
    double rate = 0.0;
    int bits = 0;
    const auto out = readAudio (output, &rate, &bits);
    ASSERT_EQ (out.getNumChannels(), 2);
    ASSERT_EQ (out.getNumSamples(), in.getNumSamples());
    EXPECT_EQ (rate, 44100.0);
    EXPECT_EQ (bits, 32);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < in.getNumSamples(); ++i)
            ASSERT_EQ (out.getSample (ch, i), in.getSample (ch, i)) << ch << " " << i;

    const auto rawFile = folder.getChildFile ("raw.wav");
    // The raw run is held to the latency reported by the aligned run, though it also passes
    // --block 100, so the delay must not depend on that option. If the latency were 64, raw sample
    // 100 would have to equal input sample 36; the last 64 input samples fall outside the file.
    const auto rawRun = runTool ({ input.getFullPathName(), rawFile.getFullPathName(), "--set", "mix=0", "--set",
                                   "autoGain=off", "--raw", "--block", "100" });
    ASSERT_EQ (rawRun.exitCode, 0) << rawRun.output;
    const auto raw = readAudio (rawFile);
    ASSERT_EQ (raw.getNumSamples(), in.getNumSamples());
    for (int i = 0; i < latency; ++i)
        ASSERT_EQ (raw.getSample (0, i), 0.0f);
    for (int i = latency; i < in.getNumSamples(); ++i)
        ASSERT_EQ (raw.getSample (1, i), in.getSample (1, i - latency));
}

TEST_F (RenderTool, JsonSummaryDescribesTheRun)
{
    const auto run = runTool ({ input.getFullPathName(), output.getFullPathName(), "--json", "--tail", "0.5" });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    const auto summary = juce::JSON::parse (run.output);
    // run.output mixes standard output and standard error, so this also fails when a stray message
    // stands before the JSON.
    ASSERT_TRUE (summary.isObject()) << run.output;

    const auto in = readAudio (input);
    EXPECT_NEAR ((double) summary["inputPeak"][0], (double) in.getMagnitude (0, 0, in.getNumSamples()), 1e-6);
    EXPECT_NEAR ((double) summary["inputPeak"][1], (double) in.getMagnitude (1, 0, in.getNumSamples()), 1e-6);
    EXPECT_GT ((double) summary["outputPeak"][0], 0.05);
    EXPECT_TRUE (summary["clipped"].isBool());
    EXPECT_LE (std::abs ((double) summary["autoGainDb"]), 12.0);
    // Input and tail come to exactly 1.0 second (22050 + 22050 frames at 44100 Hz), so the
    // reported length has to exceed the audio written.
    EXPECT_GT ((double) summary["audioSeconds"], 1.0);
    EXPECT_GT ((double) summary["realtimeFactor"], 0.0);

    // The tail adds half a second of ringing to the output.
    EXPECT_EQ (readAudio (output).getNumSamples(), 22050 + 22050);
}

TEST_F (RenderTool, MonoInputGivesMonoOutputInTheRequestedFormat)
{
    const auto mono = folder.getChildFile ("mono.aiff");
    {
        // The writer must go out of scope before the tool starts, since its destructor completes
        // the file and closes the stream.
        juce::AiffAudioFormat aiff;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            aiff.createWriterFor (new juce::FileOutputStream (mono), 48000.0, 1, 24, {}, 0));
        ASSERT_NE (writer, nullptr);
        ASSERT_TRUE (writer->writeFromAudioSampleBuffer (makeSignal (1, 4800, 48000.0), 0, 4800));
    }

    // The 24-bit source and the 16-bit request differ, so the depth found below can't have been
    // copied from the source; rate and channel count must follow it.
    const auto run = runTool ({ mono.getFullPathName(), output.getFullPathName(), "--bits", "16", "--set", "material=Wood" });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    double rate = 0.0;
    int bits = 0;
    const auto out = readAudio (output, &rate, &bits);
    EXPECT_EQ (out.getNumChannels(), 1);
    EXPECT_EQ (out.getNumSamples(), 4800);
    EXPECT_EQ (rate, 48000.0);
    EXPECT_EQ (bits, 16);
}

TEST_F (RenderTool, FailuresWriteNothingAndNameTheProblem)
{
    // The name ends in .wav, so it is the content that has to be rejected.
    const auto textFile = folder.getChildFile ("notes.wav");
    ASSERT_TRUE (textFile.replaceWithText ("this is not audio\n"));
    const auto sixChannels = folder.getChildFile ("surround.wav");
    writeWav (sixChannels, makeSignal (6, 1000, 48000.0), 48000.0);

    struct Case
    {
        juce::StringArray arguments;
        int exitCode;
        const char* mentions;
    };
    const auto in = input.getFullPathName();
    const auto out = output.getFullPathName();
    // Exit code 2 covers bad files, values and flags, 1 the call with no output path. Glass has to
    // be answered with a valid choice, hence Sheet Metal rather than the refused word.
    const Case cases[] = {
        { { folder.getChildFile ("missing.wav").getFullPathName(), out }, 2, "no such file" },
        { { textFile.getFullPathName(), out }, 2, "not a WAV" },
        { { sixChannels.getFullPathName(), out }, 2, "6 channels" },
        { { in, out, "--set", "loudness=3" }, 2, "loudness" },
        { { in, out, "--set", "decay=5000" }, 2, "decay" },
        { { in, out, "--set", "material=Glass" }, 2, "Sheet Metal" },
        { { in, out, "--set", "bypass=maybe" }, 2, "bypass" },
        { { in, out, "--unknown-flag" }, 2, "--unknown-flag" },
        { { in }, 1, "INPUT" },
    };

    for (const auto& c : cases)
    {
        const auto run = runTool (c.arguments);
        SCOPED_TRACE (c.arguments.joinIntoString (" "));
        EXPECT_EQ (run.exitCode, c.exitCode) << run.output;
        EXPECT_TRUE (run.output.contains (c.mentions)) << run.output;
        // All rows share one output path, so nothing may have been written by this row or an
        // earlier one.
        EXPECT_FALSE (output.exists());
        EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, false, "*.tmp").size(), 0);
    }

    // The range is named along with the ID.
    EXPECT_TRUE (runTool ({ in, out, "--set", "decay=5000" }).output.contains ("20 .. 1800"));

    // An existing output survives a failed run untouched.
    ASSERT_TRUE (output.replaceWithText ("keep me"));
    EXPECT_EQ (runTool ({ in, out, "--set", "contact=2" }).exitCode, 2);
    EXPECT_EQ (output.loadFileAsString(), juce::String ("keep me"));
}

TEST_F (RenderTool, FactoryPresetsStatesAndPresetFiles)
{
    const auto listed = runTool ({ "--list-presets" });
    ASSERT_EQ (listed.exitCode, 0);
    const auto lines = juce::StringArray::fromLines (listed.output.trim());
    ASSERT_GE (lines.size(), 8);
    EXPECT_EQ (lines[0], juce::String ("Loose Bridge"));
    EXPECT_EQ (lines[7], juce::String ("Small Mechanism"));

    const auto presetFile = folder.getChildFile ("cone.janglebolt");
    const auto stateFile = folder.getChildFile ("cone.state");
    // decay=300 is set on top of the preset, so both saved files have to carry the change; storing
    // just the preset's name would lose it.
    const auto first = runTool ({ input.getFullPathName(), output.getFullPathName(), "--preset", "Paper Cone",
                                  "--set", "decay=300", "--save-preset", presetFile.getFullPathName(),
                                  "--save-state", stateFile.getFullPathName() });
    ASSERT_EQ (first.exitCode, 0) << first.output;
    ASSERT_TRUE (presetFile.existsAsFile());
    ASSERT_TRUE (stateFile.existsAsFile());
    const auto firstAudio = readAudio (output);

    // The same sound, restored from the saved state and from the preset file.
    for (const auto& arguments : { juce::StringArray { "--state", stateFile.getFullPathName() },
                                   juce::StringArray { "--preset", presetFile.getFullPathName() } })
    {
        const auto again = folder.getChildFile ("again.wav");
        juce::StringArray command { input.getFullPathName(), again.getFullPathName() };
        command.addArray (arguments);
        const auto run = runTool (command);
        ASSERT_EQ (run.exitCode, 0) << run.output;
        const auto audio = readAudio (again);
        ASSERT_EQ (audio.getNumSamples(), firstAudio.getNumSamples());
        for (int i = 0; i < audio.getNumSamples(); ++i)
            ASSERT_EQ (audio.getSample (0, i), firstAudio.getSample (0, i)) << arguments[0] << " " << i;
        // Removed so that the second pass can't be judged on the first pass's audio.
        again.deleteFile();
    }

    // Refused presets and states end the run with the loader's message.
    output.deleteFile();
    const auto garbage = folder.getChildFile ("garbage.janglebolt");
    ASSERT_TRUE (garbage.replaceWithText ("<nope/>"));
    const auto badPreset = runTool ({ input.getFullPathName(), output.getFullPathName(), "--preset", garbage.getFullPathName() });
    EXPECT_EQ (badPreset.exitCode, 2);
    EXPECT_TRUE (badPreset.output.contains ("This file is not a supported Janglebolt preset.")) << badPreset.output;

    const auto badState = runTool ({ input.getFullPathName(), output.getFullPathName(), "--state", garbage.getFullPathName() });
    EXPECT_EQ (badState.exitCode, 2);
    EXPECT_TRUE (badState.output.contains ("The saved state was not accepted.")) << badState.output;

    const auto unknownPreset = runTool ({ input.getFullPathName(), output.getFullPathName(), "--preset", "Brass Band" });
    EXPECT_EQ (unknownPreset.exitCode, 2);
    // output was deleted before the first refused run, so this answers for all three.
    EXPECT_FALSE (output.exists());
}

int main (int argc, char** argv)
{
    // The tool and its presets must never touch the real user's folders.
    const auto home = juce::File::createTempFile ("render-home");
    home.createDirectory();
    // Child processes take over the environment when they start, so this has to come before
    // RUN_ALL_TESTS.
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    setenv ("XDG_CONFIG_HOME", home.getChildFile (".config").getFullPathName().toRawUTF8(), 1);

    ::testing::InitGoogleTest (&argc, argv);
    const int result = RUN_ALL_TESTS();
    home.deleteRecursively();
    return result;
}
