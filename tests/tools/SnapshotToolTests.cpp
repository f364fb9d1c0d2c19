#include "ToolProcess.h"
#include "editor/Palette.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

// Runs janglebolt-snapshot as a user would, as a separate process.
namespace
{
using tooltest::ToolRun;

ToolRun runSnapshot (const juce::StringArray& arguments)
{
    return tooltest::runProgram (JANGLEBOLT_SNAPSHOT_TOOL, arguments);
}

struct SnapshotTool : ::testing::Test
{
    juce::TemporaryFile folderName;
    juce::File folder = folderName.getFile();

    void SetUp() override { ASSERT_TRUE (folder.createDirectory()); }
    void TearDown() override { folder.deleteRecursively(); }

    juce::String path (const char* name) const { return folder.getChildFile (name).getFullPathName(); }
};
} // namespace

TEST_F (SnapshotTool, RefusesBadCommandLinesWithTheRenderersExitCodes)
{
    struct Case
    {
        juce::StringArray arguments;
        int exitCode;
    };
    const auto out = path ("out.png");
    for (const auto& c : { Case{ {}, 1 },
                           Case{ { out, "--palette", "6" }, 1 },
                           Case{ { out, "--scale", "2" }, 1 },
                           Case{ { out, "--width", "899" }, 1 },
                           Case{ { out, "--frobnicate" }, 1 },
                           Case{ { out, "--set" }, 1 },
                           Case{ { out, "--input", path ("missing.wav") }, 2 },
                           Case{ { out, "--preset", "No Such Preset" }, 2 },
                           Case{ { out, "--set", "contact=banana" }, 2 },
                           Case{ { path ("no-folder/out.png") }, 2 } })
    {
        const auto run = runSnapshot (c.arguments);
        EXPECT_EQ (run.exitCode, c.exitCode) << c.arguments.joinIntoString (" ") << "\n" << run.output;
    }
    EXPECT_FALSE (folder.getChildFile ("out.png").exists());
}

TEST_F (SnapshotTool, DrawsTheEditorAtTheAskedSizeAndPalette)
{
    const auto out = folder.getChildFile ("editor.png");
    ASSERT_EQ (runSnapshot ({ out.getFullPathName(), "--palette", "3", "--scale", "1.5" }).exitCode, 0);
    auto image = juce::ImageFileFormat::loadFrom (out);
    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (image.getWidth(), 1800);
    EXPECT_EQ (image.getHeight(), 1260);
    EXPECT_EQ (image.getPixelAt (900, 705).getARGB(), paletteForIndex (3).background.getARGB());

    ASSERT_EQ (runSnapshot ({ out.getFullPathName(), "--width", "900" }).exitCode, 0);
    image = juce::ImageFileFormat::loadFrom (out);
    EXPECT_EQ (image.getWidth(), 900);
    EXPECT_EQ (image.getHeight(), 630);
}

TEST_F (SnapshotTool, JsonReportsTheValuesOfTheMomentDrawn)
{
    const auto audio = folder.getChildFile ("tone.wav");
    {
        juce::AudioBuffer<float> buffer (2, 48000);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                buffer.setSample (ch, i, 0.5f * std::sin (0.05f * (float)i));
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (new juce::FileOutputStream (audio), 48000.0, 2, 24, {}, 0));
        ASSERT_NE (writer, nullptr);
        ASSERT_TRUE (writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples()));
    }

    const auto run = runSnapshot ({ path ("live.png"), "--input", audio.getFullPathName(), "--json" });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    const auto values = juce::JSON::parse (run.output);
    ASSERT_TRUE (values.isObject()) << run.output;

    const auto* history = values["surfaceHistory"].getArray();
    ASSERT_NE (history, nullptr);
    EXPECT_EQ (history->size(), 128);
    ASSERT_EQ (values["inputPeak"].size(), 2);
    EXPECT_NEAR ((double)values["inputPeak"][0], 0.5, 0.05);
    EXPECT_GT ((double)values["outputPeak"][1], 0.0);

    bool surfaceMoves = false;
    for (const auto& entry : *history)
        surfaceMoves = surfaceMoves || std::abs ((double)entry) > 1.0e-4;
    EXPECT_TRUE (surfaceMoves);
}
