/*
 * Checks the factory presets against a separate table of expected values, then the rules around
 * loading them, stepping through them and listing preset files. The table gives both the names and
 * the plain values, and expectPresetValues compares a processor's live parameters with one row of
 * it. The later tests cover locked values, undo steps, the state lock and the modified flag, which
 * compares the live values with a reference kept beside the preset name.
 */
#include "StateTestSupport.h"

#include "state/PresetNavigation.h"

#include <thread>

using namespace statetest;
using namespace janglebolt;

namespace
{
    // Values are matched to parameters by position, so the columns must follow the order of
    // presetParameterIds. Material and behavior are choice indices, for example 2 for Wood and 1
    // for Rattle.
    struct ExpectedPreset
    {
        const char* name;
        // contact, tightness, weight, decay, sensitivity, tone, triggerLow,
        // triggerHigh, material, behavior, mix, output: plain values.
        double values[numPresetParameters];
    };

    // Written out independently of the product's table on purpose.
    const ExpectedPreset expectedPresets[] {
        { "Loose Bridge", { 0.64, 0.57, 0.36, 420, 0, 0.48, 80, 12000, 0, 0, 0.35, 0 } },
        { "Paper Cone", { 0.82, 0.20, 0.15, 110, 9, 0.32, 45, 8500, 3, 2, 0.40, 0 } },
        { "Chain on Strings", { 0.48, 0.35, 0.72, 790, 6, 0.52, 80, 6000, 1, 1, 0.30, 0 } },
        { "Wooden Teeth", { 0.67, 0.63, 0.58, 150, 3, 0.37, 120, 8500, 2, 0, 0.38, 0 } },
        { "Loose Panel", { 0.59, 0.15, 0.86, 1250, 9, 0.38, 40, 4800, 1, 1, 0.35, 0 } },
        { "Sandpaper", { 0.88, 0.35, 0.22, 90, 4, 0.61, 600, 16000, 3, 2, 0.25, 0 } },
        { "Wire Ghost", { 0.40, 0.82, 0.16, 1400, 9, 0.72, 200, 12000, 0, 1, 0.35, 0 } },
        { "Small Mechanism", { 0.75, 0.92, 0.10, 75, -3, 0.60, 350, 14000, 2, 2, 0.25, 0 } },
    };

    void expectPresetValues (JangleboltProcessor& processor, const ExpectedPreset& expected)
    {
        for (int i = 0; i < numPresetParameters; ++i)
        {
            const auto* id = presetParameterIds[(size_t) i];
            const auto plain = (double) processor.getParameterValue (id);
            // The tolerance grows with the value: a decay of 1250 may be off by about 0.0125,
            // while an expected 0 still has 0.00001 to spare.
            EXPECT_NEAR (plain, expected.values[i], std::abs (expected.values[i]) * 1.0e-5 + 1.0e-5)
                << expected.name << " " << id;
        }
    }
} // namespace

TEST (FactoryPresets, NamesAreTheEightInOrder)
{
    // Stops the test on a wrong count, so the loop below never reads past the end of the list.
    ASSERT_EQ (factoryPresetNames.size(), 8);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ (factoryPresetNames[i], expectedPresets[i].name);
}

TEST (FactoryPresets, EachLoadsItsExactValuesAndName)
{
    for (int index = 0; index < 8; ++index)
    {
        JangleboltProcessor processor;
        processor.outputLocked = false;
        // Moves output away from 0, the value all eight presets expect, so a load that skipped it
        // would be noticed.
        processor.setParameterValue ("output", -6.0f);
        processor.loadFactoryPreset (index);

        expectPresetValues (processor, expectedPresets[index]);
        EXPECT_EQ (processor.getPresetName(), expectedPresets[index].name);
        EXPECT_FALSE (processor.isPresetModified());
    }
}

TEST (FactoryPresets, TheDefaultsAreTheFirstPreset)
{
    // Nothing is loaded here; a new processor must already sound like Loose Bridge.
    JangleboltProcessor processor;
    expectPresetValues (processor, expectedPresets[0]);
}

TEST (FactoryPresets, IndexIsClamped)
{
    // Index 8 is one past the last preset, so it tests the edge of the range, while -5 and 99 lie
    // far outside it.
    const std::pair<int, const char*> cases[] { { -5, "Loose Bridge" }, { 99, "Small Mechanism" }, { 8, "Small Mechanism" } };

    for (const auto& [index, name] : cases)
    {
        JangleboltProcessor processor;
        // A new processor is already named Loose Bridge, so starting from another preset proves
        // that the clamped load of -5 took place.
        processor.loadFactoryPreset (4);
        processor.loadFactoryPreset (index);
        EXPECT_EQ (processor.getPresetName(), name) << index;
    }
}

TEST (FactoryPresets, LocksKeepMixAndOutputAndOneUndoRestoresTheRest)
{
    JangleboltProcessor processor;
    processor.setParameterValue ("mix", 0.8f);
    processor.setParameterValue ("output", -6.0f);
    processor.mixLocked = true;
    processor.outputLocked = true;
    const auto before = processor.captureSnapshot();
    const auto steps = Access::undoSteps (processor);

    processor.loadFactoryPreset (1);

    EXPECT_NEAR (processor.getParameterValue ("mix"), 0.8f, 1.0e-6f);
    EXPECT_NEAR (processor.getParameterValue ("output"), -6.0f, 1.0e-5f);
    // Contact is not locked and takes the preset's value, which shows that the locks hold back
    // just mix and output.
    EXPECT_NEAR (processor.getParameterValue ("contact"), 0.82f, 1.0e-6f);
    EXPECT_EQ (processor.getPresetName(), "Paper Cone");
    // Mix is 0.8 where the preset has 0.40, yet this is no modification: the reference is taken
    // with the locked values as they stand after the load.
    EXPECT_FALSE (processor.isPresetModified());
    EXPECT_EQ (Access::undoSteps (processor), steps + 1);

    processor.undo();
    EXPECT_EQ (processor.captureSnapshot().values, before.values);
    EXPECT_EQ (processor.getPresetName(), before.presetName);
}

TEST (FactoryPresets, ReloadingTheCurrentPresetRecordsNothing)
{
    JangleboltProcessor processor;
    // A new processor already matches preset 0 in values and name, so there is no change to
    // record.
    processor.loadFactoryPreset (0);
    EXPECT_FALSE (processor.canUndo());

    processor.loadFactoryPreset (6);
    const auto steps = Access::undoSteps (processor);
    processor.loadFactoryPreset (6);
    EXPECT_EQ (Access::undoSteps (processor), steps);
    EXPECT_EQ (processor.getParameterValue ("material"), 0.0f); // Wire
    EXPECT_EQ (processor.getParameterValue ("behavior"), 1.0f); // Rattle
}

TEST (FactoryPresets, LoadingHoldsTheStateLock)
{
    JangleboltProcessor processor;
    std::atomic<bool> loaded { false };

    {
        // Keeps the lock on this thread, so the loader thread has to wait for it.
        const juce::ScopedLock held (processor.stateLock);
        std::thread loader ([&] { processor.loadFactoryPreset (5); loaded = true; });
        juce::Thread::sleep (50);
        EXPECT_FALSE (loaded.load());
        // Preset 5 would set contact to 0.88, so the old 0.64 shows that nothing is written before
        // the lock is taken.
        EXPECT_EQ (processor.getParameterValue ("contact"), 0.64f);
        // Gives the lock up for the rest of the block; without this, join would wait for ever on a
        // loader that cannot go on. The lock is taken again at the end of the block, before held
        // releases it.
        juce::ScopedUnlock released (processor.stateLock);
        loader.join();
    }

    EXPECT_TRUE (loaded.load());
    EXPECT_EQ (processor.getPresetName(), "Sandpaper");
}

//==============================================================================
TEST (PresetNavigation, SteppingWrapsAndStartsFromTheFirstPresetForUserPresets)
{
    // The expected numbers are preset indices from 0 to 7 that wrap at both ends. A name that is
    // not a factory preset counts as index 0, so it steps to 1 or back to 7.
    const struct
    {
        const char* current;
        int direction;
        int expected;
    } cases[] {
        { "Loose Bridge", 1, 1 },
        { "Loose Bridge", -1, 7 },
        { "Small Mechanism", 1, 0 },
        { "Wire Ghost", -1, 5 },
        { "My Own Sound", 1, 1 },
        { "My Own Sound", -1, 7 },
        { "paper cone", 1, 1 }, // names compare case-sensitively
        { "Paper Cone", 1, 2 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (factoryPresetIndexAfterStep (c.current, c.direction), c.expected) << c.current << " " << c.direction;
}

TEST (PresetNavigation, ModifiedFollowsTheReferenceWithinTolerance)
{
    JangleboltProcessor processor;
    processor.setParameterValue ("contact", 0.65f);
    EXPECT_TRUE (processor.isPresetModified());
    // Going back to the old value clears the flag, because the answer comes from comparing values
    // and not from remembering that an edit took place.
    processor.setParameterValue ("contact", 0.64f);
    EXPECT_FALSE (processor.isPresetModified());

    processor.setParameterValue ("bypass", 1.0f);
    processor.setParameterValue ("autoGain", 0.0f);
    EXPECT_FALSE (processor.isPresetModified());

    // The reference alone changes while every value stays: the answer follows it.
    processor.setParameterValue ("contact", 0.9f);
    EXPECT_TRUE (processor.isPresetModified());
    {
        const juce::ScopedLock lock (processor.stateLock);
        // Makes the present values, contact at 0.9 included, the new reference, so the same sound
        // stops counting as modified.
        processor.setCurrentPreset ("Kept As It Is");
    }
    EXPECT_FALSE (processor.isPresetModified());
    // Brings back a reference with contact at 0.64, so the 0.9 that was accepted a moment ago
    // counts as modified again.
    processor.loadFactoryPreset (0);
    processor.setParameterValue ("contact", 0.9f);
    EXPECT_TRUE (processor.isPresetModified());
}

TEST (PresetNavigation, TheReferenceHasTwelveFixedNineDecimalFields)
{
    JangleboltProcessor processor;
    processor.loadFactoryPreset (7);
    const auto reference = processor.captureSnapshot().presetReference;
    const auto fields = juce::StringArray::fromTokens (reference, ",", "");

    ASSERT_EQ (fields.size(), numPresetParameters);
    EXPECT_FALSE (reference.containsChar (' '));
    EXPECT_TRUE (fields[0] == "0.750000000");
    EXPECT_TRUE (fields[8] == "0.666666687"); // Wood = 2 of 0..3, as a float
    EXPECT_TRUE (fields[10] == "0.250000000");

    for (int i = 0; i < fields.size(); ++i)
    {
        // Counts the digits after the decimal point, so trailing zeros must be written out.
        EXPECT_EQ (fields[i].fromFirstOccurrenceOf (".", false, false).length(), 9) << fields[i];
        // Half a unit in the ninth decimal is the largest error that rounding to nine places can
        // leave.
        EXPECT_NEAR (fields[i].getDoubleValue(), normalisedValue (processor, presetParameterIds[(size_t) i]), 5.0e-10);
    }
}

TEST (PresetNavigation, UserPresetsAreListedSortedIgnoringCase)
{
    TemporaryFolder scratch;
    for (const auto* name : { "beta.janglebolt", "Alpha.janglebolt", "gamma.janglebolt", "notes.txt", "beta.janglebolt.bak" })
        ASSERT_TRUE (scratch.folder.getChildFile (name).replaceWithText ("x"));
    // A directory with the preset extension must be left out, and so must the file below, which
    // has the right extension but lies in a subfolder.
    ASSERT_TRUE (scratch.folder.getChildFile ("Folder.janglebolt").createDirectory());
    ASSERT_TRUE (scratch.folder.getChildFile ("sub").getChildFile ("deep.janglebolt").create());

    const auto files = listUserPresetFiles (scratch.folder);

    juce::StringArray names;
    for (const auto& file : files)
        names.add (file.getFileNameWithoutExtension());

    EXPECT_EQ (names.joinIntoString ("|"), "Alpha|beta|gamma");
    // A folder that does not exist gives an empty list, just like one without presets.
    EXPECT_TRUE (listUserPresetFiles (scratch.folder.getChildFile ("missing")).isEmpty());
}
