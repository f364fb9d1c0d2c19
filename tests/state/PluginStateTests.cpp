/*
 * Checks which saved states a processor accepts and what it makes of them. Most tests take the
 * tree of a distinctive source processor, edit it or its text, wrap it into a binary block and
 * restore that into a target whose settings have all been moved first. A refused block must leave
 * the target's fingerprint unchanged, while an accepted one must replace the sound, clear the
 * history and turn bad or missing settings into clamped or default ones. The remaining tests cover
 * the size limit, deep nesting on a small stack and an exact round trip.
 */
#include "StateTestSupport.h"

#include "state/UntrustedXml.h"

#include <cmath>
#include <limits>

using namespace statetest;

namespace
{
    /** A source processor whose sound differs from every other test sound, so
        that accepting any of its states would visibly change the target. */
    juce::ValueTree distinctiveSavedTree()
    {
        // Slot A keeps factory preset 4, and B, the active slot, holds preset 6, "Wire Ghost",
        // with tone moved to 0.9. Later tests recognise a successful restore by that name, by the
        // tone or by palette 1.
        JangleboltProcessor source;
        source.loadFactoryPreset (4);
        source.selectABSlot (1);
        source.loadFactoryPreset (6);
        source.setParameterValue ("tone", 0.9f);
        source.palette = 1;
        source.autoGainDb = -2.5f;
        return savedTree (source);
    }

    /** A saved state padded with an attribute so that its block has exactly
        the given size in bytes. */
    juce::MemoryBlock blockOfExactSize (juce::ValueTree tree, size_t targetBytes)
    {
        // The empty attribute goes in first so that the base size already counts its name and
        // quotes; after that each "x" adds exactly one byte. The target must not be smaller than
        // the base size, or the unsigned subtraction wraps. A ValueTree is a shared handle, so the
        // caller's tree receives the padding too.
        tree.setProperty ("padding", juce::String(), nullptr);
        const auto baseSize = wrapTree (tree).getSize();
        tree.setProperty ("padding", juce::String::repeatedString ("x", (int) (targetBytes - baseSize)), nullptr);
        auto block = wrapTree (tree);
        EXPECT_EQ (block.getSize(), targetBytes);
        return block;
    }

    juce::String nestedElements (int depth)
    {
        // Written directly as text, so no tree of that depth is ever built on this side. A depth
        // of 2 gives three elements, counting the root.
        juce::MemoryOutputStream out;
        out << "<JangleboltState formatVersion=\"2\">";
        for (int i = 0; i < depth; ++i)
            out << "<a>";
        for (int i = 0; i < depth; ++i)
            out << "</a>";
        out << "</JangleboltState>";
        return out.toString();
    }

    struct RejectedStateCase
    {
        // Becomes the last part of the test's name, so it must be unique and use only letters,
        // digits and underscores.
        const char* name;
        // Receives a fresh distinctive tree and returns the block to restore. Cases that build
        // their block from nothing ignore the argument.
        std::function<juce::MemoryBlock (juce::ValueTree)> makeBlock;
    };

    // GoogleTest finds this by argument-dependent lookup when it prints a parameter. Without it, a
    // failure would show the raw bytes of the struct.
    void PrintTo (const RejectedStateCase& c, std::ostream* os)
    {
        *os << c.name;
    }

    // Turns an edit of the tree into a block maker. The edit is captured by copy because the
    // returned function outlives this call.
    std::function<juce::MemoryBlock (juce::ValueTree)> editTree (std::function<void (juce::ValueTree&)> edit)
    {
        return [edit] (juce::ValueTree tree)
        {
            edit (tree);
            return wrapTree (tree);
        };
    }

    // Cases that edit the tree start from one the control test below shows to be accepted, so the
    // edit has to be what causes the refusal. When adding a case, break one rule at a time, or it
    // may pass because of another check.
    const std::vector<RejectedStateCase>& rejectedStateCases()
    {
        static const std::vector<RejectedStateCase> cases {
            { "EmptyBlock", [] (juce::ValueTree) { return juce::MemoryBlock(); } },
            { "OneByteOverLimit", [] (juce::ValueTree tree) { return blockOfExactSize (tree, 524289); } },
            { "NotBinaryXml", [] (juce::ValueTree) { return juce::MemoryBlock ("<JangleboltState/>", 18); } },
            { "TruncatedBlock", [] (juce::ValueTree tree)
              {
                  // Half of the block keeps the header at the front intact, while the text it
                  // announces is cut short.
                  auto block = wrapTree (tree);
                  block.setSize (block.getSize() / 2);
                  return block;
              } },
            { "WrongRootTag", [] (juce::ValueTree tree)
              {
                  // The type of a ValueTree is fixed when it is made, so a different root tag
                  // needs a new tree with the contents copied over.
                  juce::ValueTree other ("OtherPluginState");
                  other.copyPropertiesAndChildrenFrom (tree, nullptr);
                  return wrapTree (other);
              } },
            { "FormatVersion0", editTree ([] (auto& t) { t.setProperty ("formatVersion", 0, nullptr); }) },
            { "FormatVersion3", editTree ([] (auto& t) { t.setProperty ("formatVersion", 3, nullptr); }) },
            { "NoFormatVersionWith14Params", editTree ([] (auto& t) { t.removeProperty ("formatVersion", nullptr); }) },
            { "AutoGainDbAbove12", editTree ([] (auto& t) { t.setProperty ("autoGainDb", 12.5, nullptr); }) },
            { "AutoGainDbBelowMinus12", editTree ([] (auto& t) { t.setProperty ("autoGainDb", -12.5, nullptr); }) },
            { "AutoGainDbNaN", editTree ([] (auto& t) { t.setProperty ("autoGainDb", "nan", nullptr); }) },
            { "AutoGainDbInfinite", editTree ([] (auto& t) { t.setProperty ("autoGainDb", "inf", nullptr); }) },
            { "UnknownParameterId", editTree ([] (auto& t) { findParam (t, "tone").setProperty ("id", "Tone", nullptr); }) },
            { "DuplicateParameterId", editTree ([] (auto& t)
              {
                  // The copy is needed because a node has only one parent: appending the original
                  // would move it, not double it. The result has 15 entries, each with a known id.
                  t.appendChild (findParam (t, "contact").createCopy(), nullptr);
              }) },
            { "ValueAboveRange", editTree ([] (auto& t) { findParam (t, "decay").setProperty ("value", 1800.5, nullptr); }) },
            { "ValueBelowRange", editTree ([] (auto& t) { findParam (t, "contact").setProperty ("value", -0.01, nullptr); }) },
            { "ValueMissing", editTree ([] (auto& t) { findParam (t, "weight").removeProperty ("value", nullptr); }) },
            { "ValueNaN", editTree ([] (auto& t) { findParam (t, "mix").setProperty ("value", "nan", nullptr); }) },
            { "Version2With13Params", editTree ([] (auto& t) { t.removeChild (findParam (t, "autoGain"), nullptr); }) },
            { "Version1With14Params", editTree ([] (auto& t)
              {
                  // Both slots are cut to the 13 values that version 1 expects, which leaves the
                  // 14 parameter entries as the only thing that disagrees with the version number.
                  t.setProperty ("formatVersion", 1, nullptr);
                  for (int i = 0; i < 2; ++i)
                      findSlot (t, i).removeChild (13, nullptr);
              }) },
            { "SlotIndex2", editTree ([] (auto& t) { findSlot (t, 1).setProperty ("index", 2, nullptr); }) },
            { "SlotIndexMissing", editTree ([] (auto& t) { findSlot (t, 1).removeProperty ("index", nullptr); }) },
            { "DuplicateSlot", editTree ([] (auto& t) { findSlot (t, 1).setProperty ("index", 0, nullptr); }) },
            { "ThirdSlot", editTree ([] (auto& t) { t.appendChild (findSlot (t, 0).createCopy(), nullptr); }) },
            { "SlotValueAboveOne", editTree ([] (auto& t) { findSlot (t, 0).getChild (3).setProperty ("n", 1.0001, nullptr); }) },
            { "SlotValueNegative", editTree ([] (auto& t) { findSlot (t, 1).getChild (0).setProperty ("n", -0.1, nullptr); }) },
            { "SlotValueMissing", editTree ([] (auto& t) { findSlot (t, 1).getChild (5).removeProperty ("n", nullptr); }) },
            { "Slot15Values", editTree ([] (auto& t)
              {
                  // Raises the slot from 14 values to 15 by repeating its first one.
                  auto slot = findSlot (t, 0);
                  slot.appendChild (slot.getChild (0).createCopy(), nullptr);
              }) },
            { "Slot13ValuesInVersion2", editTree ([] (auto& t) { findSlot (t, 1).removeChild (13, nullptr); }) },
            { "AttributeNamedTwice", [] (juce::ValueTree tree)
              {
                  // The first "value" would pass the range check; the second is the one a save writes.
                  findParam (tree, "weight").setProperty ("value", 9.0, nullptr);
                  // A tree holds one property per name, so the second attribute can only be
                  // spliced into the text.
                  return wrapXmlText (stateText (tree).replace ("<PARAM id=\"weight\"", "<PARAM value=\"0.5\" id=\"weight\""));
              } },
            { "DeeplyNestedElements", [] (juce::ValueTree) { return wrapXmlText (nestedElements (70000)); } },
            { "ProcessingInstructionBeforeText", [] (juce::ValueTree tree)
              {
                  // The framework's parser never returns from this one.
                  tree.appendChild (juce::ValueTree ("Extra"), nullptr);
                  // The empty child is written as a self-closing element, which gives the
                  // replacement a unique place to hit.
                  return wrapXmlText (stateText (tree).replace ("<Extra/>", "<Extra><?x?>text</Extra>"));
              } },
            { "DocumentTypeWithEntities", [] (juce::ValueTree tree)
              {
                  // The entity has to be put into the text, since writing it from a tree would
                  // escape the ampersand. The replacement reaches every presetName attribute, in
                  // the slots as well as in the root.
                  auto text = stateText (tree);
                  // The framework expands this entity into itself until the stack runs out.
                  text = "<!DOCTYPE JangleboltState [<!ENTITY a \"&xa;\">]>" + text.replace ("presetName=\"", "presetName=\"&a;");
                  return wrapXmlText (text);
              } },
        };
        return cases;
    }
} // namespace

class RejectedState : public ::testing::TestWithParam<RejectedStateCase>
{
};

// Runs once for each entry of the table, with a new target and a new source tree each time, so no
// edit carries over into the next case.
TEST_P (RejectedState, LeavesTheInstanceExactlyAsItWas)
{
    JangleboltProcessor processor;
    makeLivedInInstance (processor);
    // Taken after the target has been changed everywhere, so that a refused block which still
    // reset something to its default would be noticed.
    const auto before = fingerprint (processor);

    restoreState (processor, GetParam().makeBlock (distinctiveSavedTree()));

    EXPECT_TRUE (fingerprint (processor) == before);
    // Equal fingerprints would also fit two empty histories. These two checks make sure there were
    // undo and redo steps to lose.
    EXPECT_TRUE (processor.canUndo());
    EXPECT_TRUE (processor.canRedo());
}

// The generator appends the case name, giving tests such as
// PluginState/RejectedState.LeavesTheInstanceExactlyAsItWas/EmptyBlock, which can be picked with a
// filter.
INSTANTIATE_TEST_SUITE_P (PluginState,
                          RejectedState,
                          ::testing::ValuesIn (rejectedStateCases()),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

// The control for the table above: the unedited state is accepted, so the
// fingerprint does see a restore.
TEST (PluginState, TheUneditedDistinctiveStateIsAccepted)
{
    JangleboltProcessor processor;
    makeLivedInInstance (processor);
    const auto before = fingerprint (processor);

    restoreState (processor, wrapTree (distinctiveSavedTree()));

    EXPECT_FALSE (fingerprint (processor) == before);
    // Slot B was active in the source, so the live name is that of factory preset 6.
    EXPECT_EQ (processor.getPresetName(), "Wire Ghost");
}

TEST (PluginState, ABlockOfExactly512KiBIsParsed)
{
    JangleboltProcessor processor;
    // 524288 is 512 times 1024 and the largest size accepted. Together with the OneByteOverLimit
    // case, which uses 524289, this pins the limit from both sides.
    restoreState (processor, blockOfExactSize (distinctiveSavedTree(), 524288));
    EXPECT_EQ (processor.getPresetName(), "Wire Ghost");
    EXPECT_EQ (processor.palette.load(), 1);
}

// Hosts may restore on a thread with a small stack (1 MB is the default for a
// Windows thread); deep nesting must be refused before the parser recurses.
TEST (PluginState, DeepNestingIsRefusedOnASmallStack)
{
    // Runs a single restore on a thread with a stack of 1 MB. It keeps references only, so the
    // processor and the block must outlive the thread; below, the block is declared first and is
    // therefore destroyed last.
    struct RestoreThread : juce::Thread
    {
        RestoreThread (JangleboltProcessor& p, const juce::MemoryBlock& b)
            : juce::Thread ("restore", 1024 * 1024), processor (p), block (b)
        {
        }

        void run() override { restoreState (processor, block); }

        JangleboltProcessor& processor;
        const juce::MemoryBlock& block;
    };

    JangleboltProcessor processor;
    makeLivedInInstance (processor);
    const auto before = fingerprint (processor);

    {
        const auto block = wrapXmlText (nestedElements (70000));
        RestoreThread thread (processor, block);
        ASSERT_TRUE (thread.startThread());
        // Waits up to 20 seconds. The processor is inspected only once the thread has ended, so
        // the two never touch it at the same time.
        ASSERT_TRUE (thread.waitForThreadToExit (20000));
        EXPECT_TRUE (fingerprint (processor) == before);
    }

    // Nesting right up to the element limit is still parsed on that stack.
    {
        auto tree = distinctiveSavedTree();
        // Both handles point to the same root at first. Reassigning parent in the loop only moves
        // the handle one level down; the nodes stay where they are.
        auto parent = tree;
        // The text is written out again on each pass and its "<" characters are counted, closing
        // tags included. A child put into a self-closing element therefore adds two: one for the
        // parent's new closing tag and one for itself.
        while (stateText (tree).retainCharacters ("<").length() < janglebolt::maximumUntrustedXmlElements)
        {
            juce::ValueTree child ("Nested");
            parent.appendChild (child, nullptr);
            parent = child;
        }
        // The loop ends with the count at or above the limit. Taking the innermost element out
        // again returns to the last count that was below it.
        parent.getParent().removeChild (parent, nullptr);

        const auto block = wrapTree (tree);
        RestoreThread thread (processor, block);
        ASSERT_TRUE (thread.startThread());
        ASSERT_TRUE (thread.waitForThreadToExit (20000));
        // The nested elements are unknown to the processor but do not prevent a restore, so the
        // name shows that the block was really parsed.
        EXPECT_EQ (processor.getPresetName(), "Wire Ghost");
    }
}

//==============================================================================
TEST (PluginState, RoundTripRestoresEverySavedPart)
{
    // These are the steps that write the version 2 fixture. Both slots are edited and the settings
    // are given recognisable values, so that a part left out of the save shows up below.
    JangleboltProcessor original;
    original.loadFactoryPreset (2);
    original.setParameterValue ("sensitivity", -7.5f);
    original.setParameterValue ("bypass", 1.0f);
    original.selectABSlot (1);
    original.loadFactoryPreset (5);
    original.setParameterValue ("triggerLow", 15000.0f);
    original.setParameterValue ("autoGain", 0.0f);
    original.palette = 3;
    original.previousPalette = 5;
    original.editorWidth = 1500;
    original.editorHeight = 1050;
    original.reducedMotion = true;
    original.mixLocked = true;
    original.outputLocked = false;
    original.autoGainDb = -4.5f;

    const auto block = saveState (original);

    JangleboltProcessor restored;
    restoreState (restored, block);

    // Live parameters are saved as plain values, such as a decay in the hundreds, and converted
    // back to the range 0 to 1, so a small rounding error is allowed.
    for (const auto* id : janglebolt::presetParameterIds)
        EXPECT_NEAR (normalisedValue (restored, id), normalisedValue (original, id), 1.0e-6f) << id;

    EXPECT_EQ (restored.getPresetName(), original.getPresetName());
    EXPECT_EQ (restored.captureSnapshot().presetReference, original.captureSnapshot().presetReference);
    EXPECT_TRUE (original.isPresetModified()); // triggerLow moved after the load
    EXPECT_TRUE (restored.isPresetModified());
    EXPECT_EQ (restored.palette.load(), 3);
    EXPECT_EQ (restored.previousPalette.load(), 5);
    EXPECT_EQ (restored.editorWidth.load(), 1500);
    EXPECT_EQ (restored.editorHeight.load(), 1050);
    EXPECT_TRUE (restored.reducedMotion.load());
    EXPECT_TRUE (restored.mixLocked.load());
    EXPECT_FALSE (restored.outputLocked.load());
    EXPECT_EQ (restored.getActiveABSlot(), 1);
    // A restore places the saved gain in both the pending and the current value and raises the
    // flag. A change that sets only one of the three fails here.
    EXPECT_EQ (restored.pendingAutoGainDb.load(), -4.5f);
    EXPECT_EQ (restored.autoGainDb.load(), -4.5f);
    EXPECT_TRUE (restored.autoGainRestorePending.load());

    for (size_t slot = 0; slot < 2; ++slot)
    {
        const auto& expected = Access::slots (original)[slot];
        const auto& actual = Access::slots (restored)[slot];
        EXPECT_EQ (actual.presetName, expected.presetName);
        EXPECT_EQ (actual.presetReference, expected.presetReference);
        ASSERT_EQ (actual.values.size(), expected.values.size());
        // Unlike the live parameters, slot values are saved in normalised form with no conversion,
        // so they must come back exactly.
        for (size_t i = 0; i < expected.values.size(); ++i)
            EXPECT_EQ (actual.values[i], expected.values[i]) << "slot " << slot << " value " << i;
    }

    // Saving the restored instance gives back the very same bytes.
    EXPECT_TRUE (saveState (restored) == block);
}

TEST (PluginState, AStateSavedAfterAnEditAndASwitchHoldsTheLiveSoundInTheActiveSlot)
{
    JangleboltProcessor original;
    original.setParameterValue ("contact", 0.1f); // edit in A
    original.selectABSlot (1);
    original.setParameterValue ("weight", 0.95f); // edit in B, not stored in B yet

    JangleboltProcessor restored;
    restoreState (restored, saveState (original));

    EXPECT_EQ (restored.getActiveABSlot(), 1);
    EXPECT_NEAR (restored.getParameterValue ("weight"), 0.95f, 1.0e-6f);
    // Saving writes the live sound into the active slot, although no switch had stored the edit to
    // weight there.
    EXPECT_NEAR (Access::slots (restored)[1].values[janglebolt::weightIndex], 0.95f, 1.0e-6f);
    EXPECT_NEAR (Access::slots (restored)[0].values[janglebolt::contactIndex], 0.1f, 1.0e-6f);

    restored.selectABSlot (0);
    EXPECT_NEAR (restored.getParameterValue ("contact"), 0.1f, 1.0e-6f);
    // Slot A never saw the edit to weight, so it still has the 0.36 of the first factory preset,
    // with which a new instance fills both slots.
    EXPECT_NEAR (restored.getParameterValue ("weight"), 0.36f, 1.0e-6f);
}

TEST (PluginState, ASuccessfulRestoreClearsHistoryListenAndOpenEdits)
{
    JangleboltProcessor processor;
    makeLivedInInstance (processor);
    // The gesture is left open on purpose, so that the restore arrives in the middle of an edit.
    processor.beginParameterGesture ("tone");
    processor.setParameterValue ("tone", 0.1f);

    restoreState (processor, wrapTree (distinctiveSavedTree()));

    EXPECT_FALSE (processor.canUndo());
    EXPECT_FALSE (processor.canRedo());
    EXPECT_FALSE (processor.listenActive.load());
    // The open gesture is dropped along with the history: the depth returns to zero and no
    // parameter id is left behind.
    EXPECT_EQ (Access::transactionDepth (processor), 0);
    EXPECT_TRUE (Access::gestureParameterId (processor).isEmpty());
}

//==============================================================================
namespace
{
    struct AcceptedStateCase
    {
        const char* name;
        // Takes the tree by reference so that a case can replace it as a whole, as the one with
        // the lower-case root tag does.
        std::function<void (juce::ValueTree&)> edit;
        // Runs on the target after the restore and looks only at what the edit should have
        // affected.
        std::function<void (JangleboltProcessor&)> check;
    };

    void PrintTo (const AcceptedStateCase& c, std::ostream* os)
    {
        *os << c.name;
    }

    const std::vector<AcceptedStateCase>& acceptedStateCases()
    {
        // Palette numbers are clamped to 0 to 5 and the width to 900 to 1800. The height is always
        // worked out from the clamped width at a ratio of 0.7: a width of 500 becomes 900 and
        // gives 630, while 1001 gives 700.7, rounded to 701.
        static const std::vector<AcceptedStateCase> cases {
            { "Palette9BecomesLast",
              [] (auto& t) { t.setProperty ("palette", 9, nullptr); t.setProperty ("previousPalette", 9, nullptr); },
              [] (auto& p) { EXPECT_EQ (p.palette.load(), 5); EXPECT_EQ (p.previousPalette.load(), 5); } },
            { "PaletteMinus1BecomesFirst",
              [] (auto& t) { t.setProperty ("palette", -1, nullptr); t.setProperty ("previousPalette", -1, nullptr); },
              [] (auto& p) { EXPECT_EQ (p.palette.load(), 0); EXPECT_EQ (p.previousPalette.load(), 0); } },
            { "ActiveAB7BecomesB",
              [] (auto& t) { t.setProperty ("activeAB", 7, nullptr); },
              [] (auto& p) { EXPECT_EQ (p.getActiveABSlot(), 1); } },
            { "EditorWidth500IsRaisedTo900",
              [] (auto& t) { t.setProperty ("editorWidth", 500, nullptr); },
              [] (auto& p) { EXPECT_EQ (p.editorWidth.load(), 900); EXPECT_EQ (p.editorHeight.load(), 630); } },
            { "EditorWidth1800IsKept",
              [] (auto& t) { t.setProperty ("editorWidth", 1800, nullptr); },
              [] (auto& p) { EXPECT_EQ (p.editorWidth.load(), 1800); EXPECT_EQ (p.editorHeight.load(), 1260); } },
            { "EditorWidth1801IsLowered",
              [] (auto& t) { t.setProperty ("editorWidth", 1801, nullptr); },
              [] (auto& p) { EXPECT_EQ (p.editorWidth.load(), 1800); EXPECT_EQ (p.editorHeight.load(), 1260); } },
            { "NoEditorWidthGivesTheDefaultSize",
              [] (auto& t) { t.removeProperty ("editorWidth", nullptr); },
              [] (auto& p) { EXPECT_EQ (p.editorWidth.load(), 1200); EXPECT_EQ (p.editorHeight.load(), 840); } },
            { "StoredHeightIsIgnored",
              [] (auto& t) { t.setProperty ("editorWidth", 1001, nullptr); t.setProperty ("editorHeight", 300, nullptr); },
              [] (auto& p) { EXPECT_EQ (p.editorHeight.load(), 701); } },
            { "NoOutputLockedMeansLocked",
              [] (auto& t) { t.removeProperty ("outputLocked", nullptr); },
              [] (auto& p) { EXPECT_TRUE (p.outputLocked.load()); } },
            { "NoOtherSettingsGiveDefaults",
              [] (auto& t)
              {
                  for (const auto* key : { "palette", "previousPalette", "reducedMotion", "mixLocked", "activeAB", "autoGainDb" })
                      t.removeProperty (key, nullptr);
              },
              [] (auto& p)
              {
                  EXPECT_EQ (p.palette.load(), 0);
                  EXPECT_EQ (p.previousPalette.load(), 0);
                  EXPECT_FALSE (p.reducedMotion.load());
                  EXPECT_FALSE (p.mixLocked.load());
                  EXPECT_EQ (p.getActiveABSlot(), 0);
                  EXPECT_EQ (p.pendingAutoGainDb.load(), 0.0f);
              } },
            { "AutoGainDb12IsTheLimit",
              [] (auto& t) { t.setProperty ("autoGainDb", 12.0, nullptr); },
              [] (auto& p)
              {
                  // 12 is still taken as it is, whereas 12.5 has the whole state refused. Unlike
                  // the palette or the width, this setting is not clamped.
                  EXPECT_EQ (p.pendingAutoGainDb.load(), 12.0f);
                  EXPECT_EQ (p.autoGainDb.load(), 12.0f);
                  EXPECT_TRUE (p.autoGainRestorePending.load());
              } },
            { "Version1ComesBackWithAutoGainOff",
              [] (auto& t) { downgradeToFormatVersion1 (t); },
              [] (auto& p)
              {
                  EXPECT_EQ (p.getParameterValue ("autoGain"), 0.0f);
                  EXPECT_EQ (p.pendingAutoGainDb.load(), 0.0f);
                  EXPECT_EQ (p.autoGainDb.load(), 0.0f);
                  // The flag is raised even for a gain of 0, so a version 1 state also replaces
                  // the 3.25 the target had before.
                  EXPECT_TRUE (p.autoGainRestorePending.load());
                  for (const auto& slot : Access::slots (p))
                  {
                      // The stored slots have 13 values and must be filled up to 14, which is
                      // checked before the last one is read.
                      ASSERT_EQ (slot.values.size(), (size_t) janglebolt::numParameters);
                      EXPECT_EQ (slot.values[janglebolt::autoGainIndex], 0.0f);
                  }
              } },
            { "NoFormatVersionReadsAsVersion1",
              [] (auto& t)
              {
                  // The downgrade has to come along with the missing version: with 14 parameters
                  // and no version number the state is refused, as the other table shows.
                  downgradeToFormatVersion1 (t);
                  t.removeProperty ("formatVersion", nullptr);
              },
              [] (auto& p) { EXPECT_EQ (p.getParameterValue ("autoGain"), 0.0f); } },
            { "NoSlotsRestoreBothToTheRestoredSound",
              [] (auto& t) { janglebolt::removeABSlots (t); },
              [] (auto& p)
              {
                  // Read after the restore, so this is the sound from the state and not the one
                  // the target had before. Slots that are missing take over both its values and
                  // its preset name.
                  const auto live = p.captureSnapshot();
                  for (const auto& slot : Access::slots (p))
                  {
                      EXPECT_EQ (slot.values, live.values);
                      EXPECT_EQ (slot.presetName, live.presetName);
                  }
              } },
            { "OnlySlotBGiven",
              [] (auto& t) { t.removeChild (findSlot (t, 0), nullptr); },
              [] (auto& p)
              {
                  // Only the missing slot A is filled from the live sound; B keeps what the state
                  // gave it.
                  EXPECT_EQ (Access::slots (p)[0].values, p.captureSnapshot().values);
                  EXPECT_EQ (Access::slots (p)[1].presetName, "Wire Ghost");
              } },
            { "NoPresetReferenceShowsModified",
              [] (auto& t) { t.removeProperty ("presetReference", nullptr); },
              [] (auto& p) { EXPECT_TRUE (p.isPresetModified()); } },
            { "NoPresetNameShowsTheFirstFactoryPreset",
              [] (auto& t) { t.removeProperty ("presetName", nullptr); },
              [] (auto& p) { EXPECT_EQ (p.getPresetName(), "Loose Bridge"); } },
            { "RootTagCaseIsIgnoredAndNormalised",
              [] (auto& t)
              {
                  juce::ValueTree lower ("jangleboltstate");
                  lower.copyPropertiesAndChildrenFrom (t, nullptr);
                  // Points the caller's handle at the new root, so the test wraps this tree
                  // instead of the original.
                  t = lower;
              },
              [] (auto& p)
              {
                  EXPECT_EQ (p.getPresetName(), "Wire Ghost");
                  // The different case is accepted when reading, but the next save writes the
                  // usual tag again.
                  EXPECT_TRUE (savedTree (p).hasType ("JangleboltState"));
              } },
            { "ForeignChildrenAreKeptAndSavedAgain",
              [] (auto& t)
              {
                  // Elements the processor does not know must survive a restore followed by a
                  // save.
                  juce::ValueTree extra ("Extra");
                  extra.setProperty ("note", "kept", nullptr);
                  t.appendChild (extra, nullptr);
              },
              [] (auto& p) { EXPECT_EQ (savedTree (p).getChildWithName ("Extra")["note"].toString(), "kept"); } },
        };
        return cases;
    }
} // namespace

class AcceptedState : public ::testing::TestWithParam<AcceptedStateCase>
{
};

TEST_P (AcceptedState, IsRestoredWithDefaultsAndClamps)
{
    auto tree = distinctiveSavedTree();
    GetParam().edit (tree);

    JangleboltProcessor processor;
    // Moving the settings away from their defaults first matters here: a palette of 0 after the
    // restore proves something only because it was 4 before.
    makeLivedInInstance (processor);
    restoreState (processor, wrapTree (tree));

    // No edit in the table touches tone, so 0.9 tells a restored state from a refused one. It also
    // holds where activeAB is removed and A becomes active, since the live sound is read from the
    // parameter entries and not from a slot.
    EXPECT_NEAR (processor.getParameterValue ("tone"), 0.9f, 1.0e-6f) << "the state was not restored";
    EXPECT_FALSE (processor.canUndo());
    EXPECT_FALSE (processor.listenActive.load());
    GetParam().check (processor);
}

INSTANTIATE_TEST_SUITE_P (PluginState,
                          AcceptedState,
                          ::testing::ValuesIn (acceptedStateCases()),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

// Other tests build on this starting point, for example when they expect "Loose Bridge" for a
// missing preset name.
TEST (PluginState, ANewInstanceIsTheFirstFactoryPresetInBothSlots)
{
    JangleboltProcessor processor;
    EXPECT_EQ (processor.getPresetName(), "Loose Bridge");
    EXPECT_FALSE (processor.isPresetModified());
    EXPECT_EQ (Access::slots (processor)[0].values, processor.captureSnapshot().values);
    EXPECT_EQ (Access::slots (processor)[1].values, processor.captureSnapshot().values);
    EXPECT_EQ (Access::slots (processor)[1].presetName, "Loose Bridge");
}
