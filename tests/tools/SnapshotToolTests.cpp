/*
 * Starts the snapshot tool once or more in each test and judges it by its exit code, its printed
 * text and the pictures it writes. Pictures go into a temporary folder that the fixture makes
 * before each test and removes afterwards. Several tests compare pixels from separate runs, so
 * they rely on the tool drawing the same picture for the same arguments. The rectangles and sizes
 * follow an editor of 1200 by 840 logical units, and have to be updated when its layout moves.
 */
#include "ToolProcess.h"
#include "editor/Palette.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

// Runs janglebolt-snapshot as a user would, as a separate process.
namespace
{
using tooltest::ToolRun;

// The output holds standard output and standard error together, and the exit code stays -1 when
// the tool could not be started.
ToolRun runSnapshot (const juce::StringArray& arguments)
{
    return tooltest::runProgram (JANGLEBOLT_SNAPSHOT_TOOL, arguments);
}

/** Menus are placed within a display, so those pictures are drawn on a
    virtual one of our own, whatever display the test run has. */
ToolRun runSnapshotOnDisplay (const juce::StringArray& arguments)
{
    // The options for xvfb-run must come before the tool's path, since everything after that
    // belongs to the tool. -a picks a free display number, so that runs side by side do not
    // collide, and -s takes the whole screen description as one argument. The screen is larger
    // than the editor, which leaves menus some room.
    juce::StringArray command { "-a", "-s", "-screen 0 1920x1400x24", JANGLEBOLT_SNAPSHOT_TOOL };
    command.addArray (arguments);
    return tooltest::runProgram ("xvfb-run", command);
}

struct SnapshotTool : ::testing::Test
{
    // Supplies only an unused name; SetUp makes the folder. It must be declared before folder,
    // which is initialised from it.
    juce::TemporaryFile folderName;
    juce::File folder = folderName.getFile();

    // A fatal failure here makes GoogleTest skip the test body, so no test runs without its
    // folder.
    void SetUp() override { ASSERT_TRUE (folder.createDirectory()); }
    void TearDown() override { folder.deleteRecursively(); }

    // Creates nothing, so it also serves for names that must not exist, such as missing.wav.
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
    // Code 1 stands for a command line that is wrong in itself, code 2 for a well-formed one whose
    // file, preset, value or output folder cannot be used. Several rows sit just past a limit:
    // width 899 where 900 is accepted, a region ending at 1101 + 100 = 1201 in a window 1200 wide,
    // and one ending at 791 + 50 = 841 in a height of 840. "Decay" fails where "decay" works, so
    // case matters to --edit.
    const auto out = path ("out.png");
    for (const auto& c : { Case{ {}, 1 },
                           Case{ { out, "--palette", "6" }, 1 },
                           Case{ { out, "--scale", "2" }, 1 },
                           Case{ { out, "--width", "899" }, 1 },
                           Case{ { out, "--frobnicate" }, 1 },
                           Case{ { out, "--set" }, 1 },
                           Case{ { out, "--region" }, 1 },
                           Case{ { out, "--region", "10,10,100" }, 1 },
                           Case{ { out, "--region", "10,10,100,50,5" }, 1 },
                           Case{ { out, "--region", "a,10,100,50" }, 1 },
                           Case{ { out, "--region", "10.5,10,100,50" }, 1 },
                           Case{ { out, "--region", "-1,10,100,50" }, 1 },
                           Case{ { out, "--region", "10,10,0,50" }, 1 },
                           Case{ { out, "--region", "1101,0,100,50" }, 1 },
                           Case{ { out, "--region", "0,791,100,50" }, 1 },
                           Case{ { out, "--menu", "about" }, 1 },
                           Case{ { out, "--menu" }, 1 },
                           Case{ { out, "--edit", "bypass" }, 1 },
                           Case{ { out, "--edit", "Decay" }, 1 },
                           Case{ { out, "--focus" }, 1 },
                           Case{ { out, "--focus", "Frobnicator" }, 1 },
                           Case{ { out, "--user-presets", path ("no-such-folder") }, 2 },
                           Case{ { out, "--input", path ("missing.wav") }, 2 },
                           Case{ { out, "--preset", "No Such Preset" }, 2 },
                           Case{ { out, "--set", "contact=banana" }, 2 },
                           Case{ { path ("no-folder/out.png") }, 2 } })
    {
        const auto run = runSnapshot (c.arguments);
        EXPECT_EQ (run.exitCode, c.exitCode) << c.arguments.joinIntoString (" ") << "\n" << run.output;
    }
    // A refused run must not leave a picture behind, not even an empty file.
    EXPECT_FALSE (folder.getChildFile ("out.png").exists());
}

TEST_F (SnapshotTool, PlaysNoInputThatFuzzingFoundAndEnds)
{
    // Damaged files the renderer refuses; the tool plays only what it may render.
    const auto findings = juce::File (JANGLEBOLT_AUDIO_FINDINGS_DIR).findChildFiles (juce::File::findFiles, false, "found-*");
    // With no findings the loop would check nothing and the test would still pass.
    ASSERT_FALSE (findings.isEmpty());
    for (const auto& finding : findings)
    {
        // runProgram reads all the output before its own wait begins, so that wait cannot end a
        // tool that hangs. timeout stops it after 60 seconds, and kills it 5 seconds later if need
        // be; the exit status is then not 2, and the test fails.
        const auto run = tooltest::runProgram ("/usr/bin/timeout", { "--kill-after=5", "60", JANGLEBOLT_SNAPSHOT_TOOL, path ("out.png"),
                                                                     "--input", finding.getFullPathName() });
        EXPECT_EQ (run.exitCode, 2) << finding.getFileName() << "\n" << run.output;
        EXPECT_TRUE (run.output.contains (finding.getFullPathName())) << run.output;
    }
    EXPECT_FALSE (folder.getChildFile ("out.png").exists());
}

TEST_F (SnapshotTool, DrawsTheEditorAtTheAskedSizeAndPalette)
{
    const auto out = folder.getChildFile ("editor.png");
    ASSERT_EQ (runSnapshot ({ out.getFullPathName(), "--palette", "3", "--scale", "1.5" }).exitCode, 0);
    auto image = juce::ImageFileFormat::loadFrom (out);
    ASSERT_TRUE (image.isValid());
    // 1200 by 840 logical units at 1.5 give 1800 by 1260 pixels.
    EXPECT_EQ (image.getWidth(), 1800);
    EXPECT_EQ (image.getHeight(), 1260);
    // At scale 1.5 this pixel is the logical point 600, 470. The colour must match exactly, so the
    // point has to stay clear of controls and text.
    EXPECT_EQ (image.getPixelAt (900, 705).getARGB(), paletteForIndex (3).background.getARGB());

    // Writes over the first picture, which is already in memory. A width of 900 means a scale of
    // 0.75, and the height follows as 840 * 0.75 = 630.
    ASSERT_EQ (runSnapshot ({ out.getFullPathName(), "--width", "900" }).exitCode, 0);
    image = juce::ImageFileFormat::loadFrom (out);
    EXPECT_EQ (image.getWidth(), 900);
    EXPECT_EQ (image.getHeight(), 630);
}

TEST_F (SnapshotTool, JsonReportsTheValuesOfTheMomentDrawn)
{
    const auto audio = folder.getChildFile ("tone.wav");
    {
        // One second of a steady tone at amplitude 0.5, the same in both channels; the peak check
        // below depends on that level.
        juce::AudioBuffer<float> buffer (2, 48000);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                buffer.setSample (ch, i, 0.5f * std::sin (0.05f * (float)i));
        juce::WavAudioFormat wav;
        // The inner block ends the writer's life before the tool runs. Until then the stream may
        // still hold unwritten data and the WAV header may lack its final length.
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (new juce::FileOutputStream (audio), 48000.0, 2, 24, {}, 0));
        ASSERT_NE (writer, nullptr);
        ASSERT_TRUE (writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples()));
    }

    const auto run = runSnapshot ({ path ("live.png"), "--input", audio.getFullPathName(), "--json" });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    // Everything printed is parsed as one JSON text, so a stray message on either output stream
    // would fail the test.
    const auto values = juce::JSON::parse (run.output);
    ASSERT_TRUE (values.isObject()) << run.output;

    const auto* history = values["surfaceHistory"].getArray();
    ASSERT_NE (history, nullptr);
    EXPECT_EQ (history->size(), 128);
    ASSERT_EQ (values["inputPeak"].size(), 2);
    // Any input peak from 0.45 to 0.55 passes. The output is only required to be above zero, as
    // processing changes its level.
    EXPECT_NEAR ((double)values["inputPeak"][0], 0.5, 0.05);
    EXPECT_GT ((double)values["outputPeak"][1], 0.0);

    // One entry beyond 0.0001 is enough. A history of zeros would mean that the sound had not
    // reached the values reported.
    bool surfaceMoves = false;
    for (const auto& entry : *history)
        surfaceMoves = surfaceMoves || std::abs ((double)entry) > 1.0e-4;
    EXPECT_TRUE (surfaceMoves);
}

namespace
{
juce::Image loadPicture (const juce::File& file)
{
    return juce::ImageFileFormat::loadFrom (file);
}

/** Pixels at which two pictures of the same size differ. */
int countDifferentPixels (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
{
    // The area is in the coordinates of both pictures. JUCE gives transparent black for a pixel
    // outside an image, so an area outside both would count as equal; check sizes first where they
    // can differ.
    int different = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            different += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;
    return different;
}

int countPixelsOfColour (const juce::Image& image, juce::Colour colour, juce::Rectangle<int> area)
{
    // Counts exact matches only, so smoothed edges and text blended with the colour are left out.
    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            count += image.getPixelAt (x, y).getARGB() == colour.getARGB() ? 1 : 0;
    return count;
}
} // namespace

TEST_F (SnapshotTool, RegionIsThatPartOfTheWholeWindowAtEveryScale)
{
    struct Case
    {
        const char* region;
        const char* width;
        // For "1058,28,117,36" at width 1800 the scale is 1.5. The left edge is 1587 and the right
        // edge 1175 * 1.5 = 1762.5, which rounds to the even 1762, giving a width of 175. Scaling
        // the width itself gives 175.5, which would round to 176 and overlap the neighbour by a
        // pixel.
        juce::Rectangle<int> expectedPixels;
    };
    // Odd logical corners at 0.75 and 1.5 show that both corners are scaled and
    // rounded, not the size: neighbouring regions must tile without a seam.
    for (const auto& c : { Case{ "24,151,852,308", "1200", { 24, 151, 852, 308 } },
                           Case{ "1058,28,117,36", "1800", { 1587, 42, 175, 54 } },
                           Case{ "333,701,101,99", "900", { 250, 526, 76, 74 } },
                           Case{ "0,0,1200,840", "900", { 0, 0, 900, 630 } } })
    {
        const auto whole = folder.getChildFile ("whole.png");
        const auto part = folder.getChildFile ("part.png");
        ASSERT_EQ (runSnapshot ({ whole.getFullPathName(), "--width", c.width, "--palette", "2" }).exitCode, 0);
        const auto run = runSnapshot ({ part.getFullPathName(), "--width", c.width, "--palette", "2", "--region", c.region });
        ASSERT_EQ (run.exitCode, 0) << run.output;

        const auto wholeImage = loadPicture (whole);
        const auto partImage = loadPicture (part);
        ASSERT_TRUE (partImage.isValid());
        // Sizes must agree before pixels are compared. The expected position is dropped because
        // the part's own picture starts at 0, 0, as does the clipped piece of the whole.
        ASSERT_EQ (partImage.getBounds(), c.expectedPixels.withZeroOrigin()) << c.region << " at " << c.width;
        EXPECT_EQ (countDifferentPixels (partImage, wholeImage.getClippedImage (c.expectedPixels), partImage.getBounds()), 0)
            << c.region << " at " << c.width;
    }
}

TEST_F (SnapshotTool, DrawsOpenMenusHeldListenValueBoxesBeingTypedAndTheFocusRing)
{
    // No run in this test passes --palette, so the accent colour checked at the end relies on
    // palette 0 being the default.
    const auto palette = paletteForIndex (0);
    const auto plain = folder.getChildFile ("plain.png");
    ASSERT_EQ (runSnapshot ({ plain.getFullPathName() }).exitCode, 0);
    const auto plainImage = loadPicture (plain);

    struct Case
    {
        juce::StringArray arguments;
        juce::Rectangle<int> changedArea;   // where the state must show
        juce::Rectangle<int> unchangedArea; // and where nothing may move
    };
    const juce::Rectangle<int> title { 24, 12, 600, 70 };
    for (const auto& c : { // The settings menu opens below its button, at the foot of the panel; with no
                           // room below, the framework puts it above the button.
                           Case{ { "--menu", "settings" }, { 821, 640, 300, 150 }, title },
                           Case{ { "--menu", "presets" }, { 111, 134, 315, 200 }, { 900, 700, 250, 60 } },
                           Case{ { "--listen" }, { 480, 706, 87, 27 }, title },
                           Case{ { "--edit", "decay" }, { 1076, 494, 94, 24 }, title },
                           Case{ { "--focus", "Mix" }, { 590, 560, 310, 130 }, { 28, 601, 260, 60 } } })
    {
        const auto out = folder.getChildFile ("state.png");
        // The table entries are const, so the output path is put in front of a copy.
        auto arguments = c.arguments;
        arguments.insert (0, out.getFullPathName());
        // The plain picture was drawn without the virtual display. For menus, the unchanged area
        // therefore also shows that the display makes no difference there.
        const auto run = arguments.contains ("--menu") ? runSnapshotOnDisplay (arguments) : runSnapshot (arguments);
        ASSERT_EQ (run.exitCode, 0) << run.output;
        const auto image = loadPicture (out);
        // More than 50 pixels must differ, so a few stray ones do not pass for the state being
        // shown, while the unchanged area allows none at all.
        EXPECT_GT (countDifferentPixels (image, plainImage, c.changedArea), 50) << arguments.joinIntoString (" ");
        EXPECT_EQ (countDifferentPixels (image, plainImage, c.unchangedArea), 0) << arguments.joinIntoString (" ");
    }

    // Held, the Listen button is lit like any toggled button, and the meter
    // caption says what is heard.
    const auto held = folder.getChildFile ("held.png");
    ASSERT_EQ (runSnapshot ({ held.getFullPathName(), "--listen", "--region", "480,706,87,27" }).exitCode, 0);
    const auto heldImage = loadPicture (held);
    // More than half of the button's 2349 pixels, at least 1175, must be exactly the accent
    // colour. The rest is left for the caption and smoothed edges.
    EXPECT_GT (countPixelsOfColour (heldImage, palette.accent, heldImage.getBounds()), 87 * 27 / 2);
}

TEST_F (SnapshotTool, PresetMenuListsTheGivenUserPresetsFolder)
{
    const auto presets = folder.getChildFile ("presets");
    ASSERT_TRUE (presets.createDirectory());
    // Uses EXPECT because a GoogleTest ASSERT returns without a value, which a lambda returning an
    // image cannot do.
    const auto menuWith = [&] (const char* name)
    {
        const auto out = folder.getChildFile (name);
        const auto run =
            runSnapshotOnDisplay ({ out.getFullPathName(), "--menu", "presets", "--user-presets", presets.getFullPathName() });
        EXPECT_EQ (run.exitCode, 0) << run.output;
        return loadPicture (out);
    };

    // Must run while the presets folder is still empty, as it is the picture the second menu is
    // compared with.
    const auto factoryOnly = menuWith ("factory.png");
    // The file holds no parameter values; a root element with a format version and a name has to
    // be enough for the menu to list it.
    ASSERT_TRUE (presets.getChildFile ("Snare Buzz.janglebolt")
                     .replaceWithText ("<JangleboltPreset formatVersion=\"1\" name=\"Snare Buzz\"/>"));
    const auto withUserSection = menuWith ("user.png");

    // The factory part stays; the user section is added below it.
    const juce::Rectangle<int> factoryItems { 111, 134, 315, 120 };
    EXPECT_EQ (countDifferentPixels (factoryOnly, withUserSection, factoryItems), 0);
    // This area begins at the same corner as factoryItems but reaches further down. The first 120
    // rows were just found equal, so the differences counted here lie below them.
    EXPECT_GT (countDifferentPixels (factoryOnly, withUserSection, { 111, 134, 315, 600 }), 100);
}

TEST_F (SnapshotTool, HelpNamesEveryOption)
{
    // --help must succeed without an output path, although an empty command line is refused with
    // code 1.
    const auto run = runSnapshot ({ "--help" });
    ASSERT_EQ (run.exitCode, 0);
    for (const auto* option : { "--state", "--preset", "--set", "--palette", "--scale", "--width", "--region", "--input",
                                "--reduced-motion", "--about", "--menu", "--edit", "--listen", "--focus", "--user-presets",
                                "--json" })
        EXPECT_TRUE (run.output.contains (option)) << option;
}
