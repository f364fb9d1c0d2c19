/*
 * Runs edits, drags, transactions, preset loads and A/B slot switches on a processor and checks
 * what each leaves in the undo history. An open drag or transaction gathers its changes, and one
 * step is recorded when the outermost one closes, provided something really changed.
 * GestureRecorder plays the host's part and counts the gestures and changes it is told of, from
 * the moment it is constructed. Access reads inner state such as step counts and transaction
 * depth. Each test builds its own processor, so the expected values start from the defaults:
 * contact 0.64, weight 0.36, mix 0.35, decay 420.
 */
#include "StateTestSupport.h"

#include <limits>

using namespace statetest;
using namespace janglebolt;

TEST (EditHistory, ADragIsOneUndoStepAndOneHostGesture)
{
    JangleboltProcessor processor;
    GestureRecorder host (processor);

    processor.beginParameterGesture ("contact");
    // Goes from 0.65 to 0.84 in steps of 0.01, so each of the twenty calls is a real change that
    // the host must hear about.
    for (int step = 1; step <= 20; ++step)
        processor.setParameterValue ("contact", 0.64f + 0.01f * (float) step);
    processor.endParameterGesture ("contact");

    EXPECT_EQ (host.begins[contactIndex], 1);
    EXPECT_EQ (host.ends[contactIndex], 1);
    EXPECT_EQ (host.changes[contactIndex], 20);
    EXPECT_EQ (Access::undoSteps (processor), 1u);

    // Returns to the value before the drag, 0.64, not to the previous drag position of 0.83, and
    // leaves the history empty.
    processor.undo();
    EXPECT_NEAR (processor.getParameterValue ("contact"), 0.64f, 1.0e-6f);
    EXPECT_FALSE (processor.canUndo());
}

TEST (EditHistory, ALoneChangeIsOneStepWithItsOwnGesture)
{
    JangleboltProcessor processor;
    GestureRecorder host (processor);

    // No begin or end is called here; the processor wraps the lone change in a gesture of its own,
    // so the host still sees a matched pair.
    processor.setParameterValue ("decay", 1000.0f);

    EXPECT_EQ (host.begins[decayIndex], 1);
    EXPECT_EQ (host.ends[decayIndex], 1);
    EXPECT_EQ (Access::undoSteps (processor), 1u);
    EXPECT_NEAR (processor.getParameterValue ("decay"), 1000.0f, 1.0e-3f);
}

TEST (EditHistory, ChangesThatAreNoChangeRecordNothing)
{
    struct Case
    {
        const char* id;
        float value;
    };

    const Case cases[] {
        { "contact", 0.64f },                                    // the current value
        { "contact", 0.64f + 5.0e-8f },                          // within 1e-7 normalised
        { "contact", std::numeric_limits<float>::quiet_NaN() },
        { "contact", std::numeric_limits<float>::infinity() },
        { "noSuchParameter", 0.5f },
    };

    for (const auto& c : cases)
    {
        // A fresh processor for each case keeps one rejected value from hiding the effect of
        // another.
        JangleboltProcessor processor;
        processor.setParameterValue ("weight", 0.5f);
        processor.undo(); // leaves one redo step that must survive
        // Attached after the setup edit and its undo, so any gesture it records comes from the
        // call under test.
        GestureRecorder host (processor);
        const auto before = fingerprint (processor);

        processor.setParameterValue (c.id, c.value);

        EXPECT_TRUE (fingerprint (processor) == before) << c.id << " " << c.value;
        EXPECT_TRUE (host.begins.empty());
        // A recorded edit would have cleared the redo list, so the surviving redo step shows that
        // no step was added.
        EXPECT_TRUE (processor.canRedo());
    }
}

TEST (EditHistory, ValuesOutsideTheRangeAreClamped)
{
    JangleboltProcessor processor;
    processor.setParameterValue ("decay", 99999.0f);
    // 99999 is brought down to the top of the decay range, 1800, rather than refused; below, -100
    // is raised to the bottom of the sensitivity range, -18.
    EXPECT_EQ (processor.getParameterValue ("decay"), 1800.0f);
    processor.setParameterValue ("sensitivity", -100.0f);
    EXPECT_EQ (processor.getParameterValue ("sensitivity"), -18.0f);
}

TEST (EditHistory, KeepsTheNewest128Steps)
{
    JangleboltProcessor processor;

    // Values run from 0.005 to 0.65 and each differs from the one before, so all 130 calls are
    // real edits, two more than the history holds.
    for (int i = 1; i <= 130; ++i)
        processor.setParameterValue ("contact", (float) i / 200.0f);

    int undone = 0;
    while (processor.canUndo())
    {
        processor.undo();
        ++undone;
    }

    EXPECT_EQ (undone, 128);
    // The two oldest steps are gone: the oldest left started at edit 2's value.
    EXPECT_NEAR (processor.getParameterValue ("contact"), 2.0f / 200.0f, 1.0e-6f);
    // Each undone step moves over to the redo side, which must therefore have room for the full
    // 128 as well.
    EXPECT_EQ (Access::redoSteps (processor), 128u);
}

TEST (EditHistory, UndoRedoAndANewEditClearsRedo)
{
    JangleboltProcessor processor;
    processor.setParameterValue ("tone", 0.1f);
    processor.setParameterValue ("tone", 0.2f);

    processor.undo();
    EXPECT_NEAR (processor.getParameterValue ("tone"), 0.1f, 1.0e-6f);
    processor.redo();
    EXPECT_NEAR (processor.getParameterValue ("tone"), 0.2f, 1.0e-6f);
    // Puts tone back to 0.1 and leaves one redo step, the one leading to 0.2, for the next edit to
    // discard.
    processor.undo();

    processor.setParameterValue ("weight", 0.9f);
    EXPECT_FALSE (processor.canRedo());
    // With the redo list empty this call does nothing; had the old step survived, tone would jump
    // to 0.2.
    processor.redo();
    EXPECT_NEAR (processor.getParameterValue ("tone"), 0.1f, 1.0e-6f);
}

TEST (EditHistory, UndoAndRedoDoNothingWhileADragOrTransactionIsOpen)
{
    JangleboltProcessor processor;
    processor.setParameterValue ("tone", 0.1f);
    processor.setParameterValue ("tone", 0.2f);
    // Leaves one step on each side, so both undo and redo would have something to do if the open
    // drag did not block them.
    processor.undo();

    processor.beginParameterGesture ("mix");
    processor.setParameterValue ("mix", 0.9f);
    processor.undo();
    processor.redo();
    EXPECT_NEAR (processor.getParameterValue ("tone"), 0.1f, 1.0e-6f);
    EXPECT_NEAR (processor.getParameterValue ("mix"), 0.9f, 1.0e-6f);
    // Closing the drag records mix going from 0.35 to 0.9 as one step.
    processor.endParameterGesture ("mix");

    processor.beginTransaction();
    // The transaction is still empty, so it is the open depth alone that blocks this undo;
    // otherwise mix would fall back to 0.35.
    processor.undo();
    EXPECT_NEAR (processor.getParameterValue ("mix"), 0.9f, 1.0e-6f);
    processor.endTransaction();

    // Undo works again once everything is closed. It reaches the mix drag directly because the
    // empty transaction recorded no step.
    processor.undo();
    EXPECT_NEAR (processor.getParameterValue ("mix"), 0.35f, 1.0e-6f);
}

TEST (EditHistory, NestedTransactionsRecordOnlyAtTheOutermostEnd)
{
    JangleboltProcessor processor;
    processor.beginTransaction();
    processor.setParameterValue ("contact", 0.1f);
    processor.beginTransaction();
    processor.setParameterValue ("weight", 0.1f);
    // Depth goes from 2 to 1 here, so the edits so far stay pending and there is nothing to undo
    // yet.
    processor.endTransaction();
    EXPECT_FALSE (processor.canUndo());
    processor.endTransaction();

    EXPECT_EQ (Access::undoSteps (processor), 1u);
    // One undo takes back the edits of both levels, since they were recorded as a single step.
    processor.undo();
    EXPECT_NEAR (processor.getParameterValue ("contact"), 0.64f, 1.0e-6f);
    EXPECT_NEAR (processor.getParameterValue ("weight"), 0.36f, 1.0e-6f);

    processor.endTransaction(); // an unmatched end is harmless
    // Depth stays at 0 instead of dropping to -1, which would put later begin and end pairs out of
    // balance.
    EXPECT_EQ (Access::transactionDepth (processor), 0);
}

TEST (EditHistory, GestureEdgeCases)
{
    JangleboltProcessor processor;
    GestureRecorder host (processor);

    // An end for another parameter is ignored.
    processor.beginParameterGesture ("contact");
    processor.setParameterValue ("contact", 0.3f);
    processor.endParameterGesture ("weight");
    // The drag on contact is still the open one, because the end call named weight.
    EXPECT_EQ (Access::gestureParameterId (processor), "contact");

    // Starting a drag on another parameter closes the first one as its own step.
    processor.beginParameterGesture ("weight");
    EXPECT_EQ (host.ends[contactIndex], 1);
    EXPECT_EQ (Access::undoSteps (processor), 1u);
    processor.setParameterValue ("weight", 0.8f);

    // Another parameter changed during the drag gets a gesture of its own.
    processor.setParameterValue ("tone", 0.9f);
    EXPECT_EQ (host.begins[toneIndex], 1);
    EXPECT_EQ (host.ends[toneIndex], 1);

    // Closes whatever drag is open, here weight, without the caller having to know its name.
    processor.finishPendingEdits();
    EXPECT_EQ (host.ends[weightIndex], 1);
    // Contact is the first step. The second holds weight and tone together: tone had its own host
    // gesture but was changed inside the weight drag, so it adds no third step.
    EXPECT_EQ (Access::undoSteps (processor), 2u);
    EXPECT_EQ (Access::transactionDepth (processor), 0);

    // A drag that changes nothing records nothing.
    processor.beginParameterGesture ("mix");
    processor.endParameterGesture ("mix");
    EXPECT_EQ (Access::undoSteps (processor), 2u);
}

TEST (EditHistory, APresetLoadInsideAnOpenDragFoldsIntoIt)
{
    JangleboltProcessor processor;
    // An unlocked output lets the preset load write that value along with the others.
    processor.outputLocked = false;
    processor.beginParameterGesture ("contact");
    processor.setParameterValue ("contact", 0.1f);
    processor.loadFactoryPreset (3);
    processor.endParameterGesture ("contact");

    // The drag to 0.1 and the preset load would be two steps on their own; inside the open drag
    // they become one.
    EXPECT_EQ (Access::undoSteps (processor), 1u);
    EXPECT_EQ (processor.getPresetName(), "Wooden Teeth");
    // A step carries the preset name as well as the values, so the name returns to the one from
    // before the drag.
    processor.undo();
    EXPECT_EQ (processor.getPresetName(), "Loose Bridge");
    EXPECT_NEAR (processor.getParameterValue ("contact"), 0.64f, 1.0e-6f);
    EXPECT_NEAR (processor.getParameterValue ("decay"), 420.0f, 1.0e-3f);
}

TEST (EditHistory, TogglingBypassOrAutoGainIsUndoableAndNeverModifiesThePreset)
{
    for (const auto* id : { "bypass", "autoGain" })
    {
        JangleboltProcessor processor;
        const auto before = processor.getParameterValue (id);
        // Flips the switch whatever its default is: 0 becomes 1 and 1 becomes 0.
        processor.setParameterValue (id, 1.0f - before);
        // Neither switch is among the twelve values a preset holds, so the sound still counts as
        // the unmodified preset while the change can be undone.
        EXPECT_FALSE (processor.isPresetModified()) << id;
        ASSERT_TRUE (processor.canUndo()) << id;
        processor.undo();
        EXPECT_EQ (processor.getParameterValue (id), before) << id;
    }
}

//==============================================================================
TEST (EditHistory, JoiningTakesOnlyTheStepsSinceTheMark)
{
    JangleboltProcessor processor;
    processor.setParameterValue ("tone", 0.2f); // before the mark: stays a step of its own

    const auto mark = processor.markUndoHistory();
    processor.setParameterValue ("contact", 0.9f);
    processor.setParameterValue ("weight", 0.1f);
    // Folds the contact and weight steps into one; with the earlier tone step that makes two, not
    // three.
    processor.joinStepsSince (mark);
    EXPECT_EQ (Access::undoSteps (processor), 2u);

    // Takes back both joined edits at once and leaves tone at 0.2, as that step lies before the
    // mark.
    processor.undo();
    EXPECT_NEAR (processor.getParameterValue ("contact"), 0.64f, 1.0e-6f);
    EXPECT_NEAR (processor.getParameterValue ("weight"), 0.36f, 1.0e-6f);
    EXPECT_NEAR (processor.getParameterValue ("tone"), 0.2f, 1.0e-6f);

    // Steps that cancel out leave nothing to undo; a step undone since the
    // mark breaks the run, and nothing is joined.
    const auto second = processor.markUndoHistory();
    processor.setParameterValue ("mix", 0.9f);
    processor.setParameterValue ("mix", 0.35f);
    processor.joinStepsSince (second);
    // Mix went 0.35 to 0.9 and back, so the joined step would change nothing and is dropped,
    // leaving just the tone step.
    EXPECT_EQ (Access::undoSteps (processor), 1u);

    const auto third = processor.markUndoHistory();
    processor.setParameterValue ("mix", 0.9f);
    processor.undo();
    processor.setParameterValue ("mix", 0.5f);
    processor.joinStepsSince (third);
    // What remains is the tone step and the edit to 0.5; the edit to 0.9 left the undo list when
    // it was undone.
    EXPECT_EQ (Access::undoSteps (processor), 2u);
}

// Bypass and auto gain belong to the processor as a whole, not to a slot. The test switches in
// both directions with opposite settings, so neither slot's stored copy can pass for the live
// value.
TEST (ABSlots, SwitchingKeepsBypassAndAutoGain)
{
    JangleboltProcessor processor;
    processor.setParameterValue ("bypass", 1.0f);
    processor.setParameterValue ("autoGain", 0.0f);

    processor.selectABSlot (1);
    EXPECT_EQ (processor.getParameterValue ("bypass"), 1.0f);
    EXPECT_EQ (processor.getParameterValue ("autoGain"), 0.0f);

    processor.setParameterValue ("bypass", 0.0f);
    processor.setParameterValue ("autoGain", 1.0f);
    // Slot 0 was left with bypass 1 and auto gain 0, yet the settings made in slot 1 must win.
    processor.selectABSlot (0);
    EXPECT_EQ (processor.getParameterValue ("bypass"), 0.0f);
    EXPECT_EQ (processor.getParameterValue ("autoGain"), 1.0f);
}

TEST (ABSlots, SwitchingBetweenIdenticalSlotsRecordsNothing)
{
    JangleboltProcessor processor;
    processor.selectABSlot (1);
    // Both slots start out with the same sound, so going there and back changes nothing that needs
    // a step.
    processor.selectABSlot (0);
    EXPECT_FALSE (processor.canUndo());

    processor.setParameterValue ("tone", 0.2f);
    // Without the copy, slot 1 would still hold the default tone and the switch below would be
    // recorded.
    processor.copyActiveToOtherSlot();
    const auto steps = Access::undoSteps (processor);
    processor.selectABSlot (1);
    EXPECT_EQ (Access::undoSteps (processor), steps);
    EXPECT_NEAR (processor.getParameterValue ("tone"), 0.2f, 1.0e-6f);
}

TEST (ABSlots, SwitchingToADifferentSoundIsOneStepThatUndoesToThePreviousSlot)
{
    JangleboltProcessor processor;
    processor.selectABSlot (1);
    processor.loadFactoryPreset (1);
    // Slot 1 now holds Paper Cone and slot 0 still Loose Bridge, so this switch changes the sound
    // and becomes a step.
    processor.selectABSlot (0);

    EXPECT_EQ (processor.getActiveABSlot(), 0);
    EXPECT_EQ (processor.getPresetName(), "Loose Bridge");

    // The step remembers which slot was active too; restoring the values alone would put Paper
    // Cone into slot 0.
    processor.undo();
    EXPECT_EQ (processor.getActiveABSlot(), 1);
    EXPECT_EQ (processor.getPresetName(), "Paper Cone");

    processor.redo();
    EXPECT_EQ (processor.getActiveABSlot(), 0);
    EXPECT_EQ (processor.getPresetName(), "Loose Bridge");
}

TEST (ABSlots, TheSlotBeingLeftKeepsItsEdits)
{
    JangleboltProcessor processor;
    processor.setParameterValue ("weight", 0.9f);
    // Leaving slot 0 stores its live values first, 0.9 for weight included, before slot 1's
    // untouched 0.36 comes in.
    processor.selectABSlot (1);
    EXPECT_NEAR (processor.getParameterValue ("weight"), 0.36f, 1.0e-6f);
    processor.selectABSlot (0);
    EXPECT_NEAR (processor.getParameterValue ("weight"), 0.9f, 1.0e-6f);
}

TEST (ABSlots, IndexIsClampedAndSelectingTheActiveSlotDoesNothing)
{
    JangleboltProcessor processor;
    processor.setParameterValue ("weight", 0.9f);
    // -3 becomes 0, the slot already active, and selecting it must not overwrite the live edit
    // with an older stored copy.
    processor.selectABSlot (-3);
    EXPECT_EQ (processor.getActiveABSlot(), 0);
    EXPECT_NEAR (processor.getParameterValue ("weight"), 0.9f, 1.0e-6f);

    processor.selectABSlot (5);
    EXPECT_EQ (processor.getActiveABSlot(), 1);
}

TEST (ABSlots, SwitchingClosesAnOpenDragFirst)
{
    JangleboltProcessor processor;
    processor.beginParameterGesture ("contact");
    processor.setParameterValue ("contact", 0.2f);
    // The drag is closed before the switch; if it stayed open, the switch would fold into it and
    // give one step instead of two.
    processor.selectABSlot (1);

    EXPECT_TRUE (Access::gestureParameterId (processor).isEmpty());
    EXPECT_EQ (Access::transactionDepth (processor), 0);
    EXPECT_EQ (Access::undoSteps (processor), 2u); // the drag, then the switch
}

TEST (ABSlots, CopyChangesNothingAudibleRecordsNothingAndTellsTheHost)
{
    JangleboltProcessor processor;
    processor.setParameterValue ("contact", 0.3f);
    GestureRecorder host (processor);
    const auto live = processor.captureSnapshot();
    const auto steps = Access::undoSteps (processor);

    processor.copyActiveToOtherSlot();

    EXPECT_EQ (processor.captureSnapshot().values, live.values);
    EXPECT_EQ (Access::undoSteps (processor), steps);
    // The other slot receives the values as they are now, with contact at 0.3.
    EXPECT_EQ (Access::slots (processor)[1].values, live.values);
    // No parameter moves, so the host hears of the copy through a single non-parameter change and
    // gets no parameter changes at all.
    EXPECT_EQ (host.nonParameterChanges, 1);
    EXPECT_TRUE (host.changes.empty());
}

TEST (ABSlots, ApplyingASnapshotOfTheWrongSizeDoesNothing)
{
    JangleboltProcessor processor;
    processor.setParameterValue ("contact", 0.3f);
    const auto before = fingerprint (processor);

    auto wrong = processor.captureSnapshot();
    wrong.values.pop_back();
    // The remaining values equal the live ones, so a new name gives the snapshot something that a
    // partial apply would bring in.
    wrong.presetName = "Other";
    processor.applySnapshot (wrong);

    EXPECT_TRUE (fingerprint (processor) == before);
}
