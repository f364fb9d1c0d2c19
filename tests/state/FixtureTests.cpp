/*
 * Loads stored state blocks and preset files into new processors and compares the sound, slots,
 * names and settings that come out with constants kept here. WriteWhenAsked produces those same
 * files, so its calls and the tables of expected values must agree: an edit changed there needs
 * the same change in its table. Without the environment variable that test skips, and the others
 * read the files as they stand.
 */
#include "StateTestSupport.h"

#include "state/PresetFiles.h"

#include <cstdlib>

// Saved states and preset files written by this release. Later releases must
// keep loading them to exactly these values. To write them anew (only when the
// formats change on purpose), run this binary with JANGLEBOLT_WRITE_FIXTURES=1
// and --gtest_filter=Fixtures.WriteWhenAsked.

using namespace statetest;
using namespace janglebolt;

namespace
{
    // The build supplies this directory as a macro. It has to be an absolute path, which
    // juce::File requires.
    const juce::File fixtures { JANGLEBOLT_FIXTURES_DIR };

    /** Plain values of all 14 parameters, in processor order. */
    using PlainSound = std::array<double, numParameters>;

    // Converts each normalised value back to its plain one through the parameter of the same
    // index, so both lists must follow the order of presetParameterIds.
    void expectSound (const PlainSound& expected, const std::vector<float>& normalised, JangleboltProcessor& p, const char* what)
    {
        // Stops before the loop can index past a short list. ASSERT leaves only this helper, so
        // the calling test goes on to its next check.
        ASSERT_EQ (normalised.size(), (size_t) numParameters) << what;

        for (size_t i = 0; i < expected.size(); ++i)
        {
            // The allowed error grows with the value and has a floor for zeros: 15000 may be off
            // by about 0.15, an expected 0 by 0.00001.
            const auto plain = (double) p.getParameterById (presetParameterIds[i])->convertFrom0to1 (normalised[i]);
            EXPECT_NEAR (plain, expected[i], std::abs (expected[i]) * 1.0e-5 + 1.0e-5) << what << " " << presetParameterIds[i];
        }
    }

    // Version 2: B active with "Sandpaper" edited, A holds an edited "Chain on Strings".
    const PlainSound version2Live { 0.88, 0.35, 0.22, 90, 4, 0.61, 15000, 16000, 3, 2, 0.25, 0, 1, 0 };
    // Bypass is the thirteenth value. It is switched on while A is active, yet 1 is expected in B
    // as well: neither the slot switch nor the preset load after it resets bypass.
    const PlainSound version2SlotA { 0.48, 0.35, 0.72, 790, -7.5, 0.52, 80, 6000, 1, 1, 0.30, 0, 1, 1 };

    // Version 1: A active with an edited "Wooden Teeth", B holds "Paper Cone".
    const PlainSound version1Live { 0.5, 0.63, 0.58, 150, 3, 0.37, 120, 8500, 2, 0, 0.38, 0, 0, 0 };
    // The last value is autoGain. It is 0 in both version 1 tables because that format does not
    // store it and loading fills in "off".
    const PlainSound version1SlotB { 0.82, 0.20, 0.15, 110, 9, 0.32, 45, 8500, 3, 2, 0.40, 0, 0, 0 };

    // Preset "Tin Roof": Wire Ghost with two edits.
    const double tinRoof[numPresetParameters] { 0.40, 0.82, 0.16, 1400, 9, 0.72, 200, 12000, 0, 1, 0.6, -9 };

    void writeState (const juce::File& file, const juce::MemoryBlock& block)
    {
        ASSERT_TRUE (file.replaceWithData (block.getData(), block.getSize()));
    }

    juce::MemoryBlock readFixture (const juce::String& name)
    {
        juce::MemoryBlock block;
        // A function that returns a value cannot use ASSERT, so an unreadable file is recorded as
        // a failure and the caller carries on with whatever the block holds.
        EXPECT_TRUE (fixtures.getChildFile (name).loadFileAsData (block)) << name;
        return block;
    }
} // namespace

TEST (Fixtures, WriteWhenAsked)
{
    // Only the presence of the variable counts, so any value, even 0, turns writing on.
    if (std::getenv ("JANGLEBOLT_WRITE_FIXTURES") == nullptr)
        GTEST_SKIP() << "set JANGLEBOLT_WRITE_FIXTURES=1 to write the fixtures";

    ASSERT_TRUE (fixtures.createDirectory().wasOk());

    {
        JangleboltProcessor p;
        p.loadFactoryPreset (2);
        p.setParameterValue ("sensitivity", -7.5f);
        p.setParameterValue ("bypass", 1.0f);
        // The switch stores the edited sound in slot A. The edits that follow belong to B, which
        // stays active when the state is saved.
        p.selectABSlot (1);
        p.loadFactoryPreset (5);
        p.setParameterValue ("triggerLow", 15000.0f);
        p.setParameterValue ("autoGain", 0.0f);
        p.palette = 3;
        p.previousPalette = 5;
        p.editorWidth = 1500;
        p.editorHeight = 1050;
        p.reducedMotion = true;
        p.mixLocked = true;
        p.outputLocked = false;
        p.autoGainDb = -4.5f;
        writeState (fixtures.getChildFile ("state-format-2.bin"), saveState (p));
    }

    {
        JangleboltProcessor p;
        // Slot B is filled first and A last, so that A is the active slot in the saved state.
        p.selectABSlot (1);
        p.loadFactoryPreset (1);
        p.selectABSlot (0);
        p.loadFactoryPreset (3);
        p.setParameterValue ("contact", 0.5f);
        p.palette = 2;
        p.autoGainDb = 5.0f; // a version-1 reader ignores it
        auto tree = savedTree (p);
        downgradeToFormatVersion1 (tree);
        // With the attribute gone, the loading test can check that a missing outputLocked is read
        // as locked.
        tree.removeProperty ("outputLocked", nullptr);
        writeState (fixtures.getChildFile ("state-format-1.bin"), wrapTree (tree));
    }

    {
        JangleboltProcessor p;
        p.outputLocked = false;
        p.loadFactoryPreset (6);
        p.setParameterValue ("mix", 0.6f);
        p.setParameterValue ("output", -9.0f);
        // The preset takes its name from the file it is saved to: the loading test expects "Tin
        // Roof", not the "Wire Ghost" it started from.
        ASSERT_TRUE (p.savePresetFile (fixtures.getChildFile ("Tin Roof.janglebolt")).wasOk());

        // A user renamed this file after saving it: its own name stays inside.
        const auto saved = fixtures.getChildFile ("Inner Name.janglebolt");
        ASSERT_TRUE (p.savePresetFile (saved).wasOk());
        ASSERT_TRUE (saved.moveFileTo (fixtures.getChildFile ("Renamed File.janglebolt")));
    }
}

TEST (Fixtures, Version2StateLoadsToItsKnownSound)
{
    JangleboltProcessor p;
    restoreState (p, readFixture ("state-format-2.bin"));

    expectSound (version2Live, p.captureSnapshot().values, p, "live");
    // The active slot is saved with the live sound, so edits made after the switch to B must show
    // up here too.
    expectSound (version2Live, Access::slots (p)[1].values, p, "slot B");
    expectSound (version2SlotA, Access::slots (p)[0].values, p, "slot A");
    EXPECT_EQ (p.getPresetName(), "Sandpaper");
    EXPECT_TRUE (p.isPresetModified());
    EXPECT_EQ (Access::slots (p)[0].presetName, "Chain on Strings");
    EXPECT_EQ (p.getActiveABSlot(), 1);
    EXPECT_EQ (p.palette.load(), 3);
    EXPECT_EQ (p.previousPalette.load(), 5);
    EXPECT_EQ (p.editorWidth.load(), 1500);
    EXPECT_EQ (p.editorHeight.load(), 1050);
    EXPECT_TRUE (p.reducedMotion.load());
    EXPECT_TRUE (p.mixLocked.load());
    EXPECT_FALSE (p.outputLocked.load());
    // An exact comparison works because -4.5 has an exact binary form.
    EXPECT_EQ (p.pendingAutoGainDb.load(), -4.5f);
}

TEST (Fixtures, Version1StateLoadsWithAutoGainOff)
{
    JangleboltProcessor p;
    restoreState (p, readFixture ("state-format-1.bin"));

    expectSound (version1Live, p.captureSnapshot().values, p, "live");
    expectSound (version1Live, Access::slots (p)[0].values, p, "slot A");
    expectSound (version1SlotB, Access::slots (p)[1].values, p, "slot B");
    EXPECT_EQ (p.getPresetName(), "Wooden Teeth");
    EXPECT_TRUE (p.isPresetModified());
    EXPECT_EQ (Access::slots (p)[1].presetName, "Paper Cone");
    EXPECT_EQ (p.getActiveABSlot(), 0);
    EXPECT_EQ (p.palette.load(), 2);
    EXPECT_TRUE (p.outputLocked.load());
    EXPECT_EQ (p.pendingAutoGainDb.load(), 0.0f);
}

TEST (Fixtures, PresetFilesLoadToTheirKnownValues)
{
    const std::pair<const char*, const char*> files[] { { "Tin Roof.janglebolt", "Tin Roof" },
                                                        { "Renamed File.janglebolt", "Inner Name" } };

    for (const auto& [fileName, presetName] : files)
    {
        JangleboltProcessor p;
        // Unlocked before the load, since the table expects the output of -9 from the file.
        p.outputLocked = false;
        const auto result = p.loadPresetFile (fixtures.getChildFile (fileName));
        ASSERT_TRUE (result.wasOk()) << fileName << ": " << result.getErrorMessage();
        EXPECT_EQ (p.getPresetName(), presetName);
        EXPECT_FALSE (p.isPresetModified());

        // Only the parameters listed in tinRoof are compared; bypass and autoGain come after them
        // in the order and are not looked at.
        for (int i = 0; i < numPresetParameters; ++i)
            EXPECT_NEAR ((double) p.getParameterValue (presetParameterIds[(size_t) i]),
                         tinRoof[i],
                         std::abs (tinRoof[i]) * 1.0e-5 + 1.0e-5)
                << fileName << " " << presetParameterIds[(size_t) i];
    }
}
