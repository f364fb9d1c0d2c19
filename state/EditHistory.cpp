/*
 * Groups parameter edits into undo steps, each holding the whole sound before and after it.
 * beginTransaction takes a snapshot at the outermost level, and endTransaction records a step when
 * that level closes and the sound differs; a drag keeps one transaction open, so its many
 * setParameterValue calls become one step. undo and redo write through applySnapshot, which opens
 * no transaction, so they record nothing new and just move an entry between the two lists. The
 * history is guarded by stateLock, whose re-entrancy lets these methods call each other while
 * holding it.
 */
#include "processor/JangleboltProcessor.h"

#include "state/SavedStateReader.h"

#include <cmath>

using namespace janglebolt;

namespace
{
    /** Oldest steps are dropped beyond this many. */
    constexpr size_t maximumUndoSteps = 128;

    /** Smaller normalised moves than this are not a change (float noise from
        converting a plain value back and forth). */
    constexpr float minimumNormalisedChange = 1.0e-7f;

    // Exact comparison on purpose: any difference, however small, is an edit.
    // NaN never equals anything, so a NaN always counts as a change.
    bool haveSameSound (const SoundSnapshot& a, const SoundSnapshot& b)
    {
        if (a.values.size() != b.values.size())
            return false;

        for (size_t i = 0; i < a.values.size(); ++i)
            if (! (a.values[i] == b.values[i]))
                return false;

        // The preset name and reference count as part of the sound, so a new name over equal
        // values is still a step. The active slot is not compared: switching between two equal
        // slots records nothing.
        return a.presetName == b.presetName && a.presetReference == b.presetReference;
    }
} // namespace

float JangleboltProcessor::getParameterValue (const juce::String& parameterId) const
{
    if (auto* value = parameters.getRawParameterValue (parameterId))
        return value->load();

    return 0.0f;
}

void JangleboltProcessor::setParameterValue (const juce::String& parameterId, float plainValue)
{
    // NaN has to stop here, because jlimit would let it through to the parameter.
    if (! std::isfinite (plainValue))
        return;

    const juce::ScopedLock lock (stateLock);

    auto* parameter = parameters.getParameter (parameterId);

    if (parameter == nullptr)
        return;

    const auto normalised = juce::jlimit (0.0f, 1.0f, parameter->convertTo0to1 (plainValue));

    // Near 0.5 one float step is about 0.00000006, so a move of one step is dropped, while a move
    // of two, about 0.00000012, goes through.
    if (std::abs (normalised - parameter->getValue()) < minimumNormalisedChange)
        return;

    // Inside an open transaction, such as a preset load, the change joins that step; otherwise it
    // becomes a step of its own.
    const bool ownsTransaction = transactionDepth == 0;

    if (ownsTransaction)
        beginTransaction();

    // During a drag on this parameter the drag's own gesture is already open.
    const bool needsOwnGesture = gestureParameterId != parameterId;

    if (needsOwnGesture)
        parameter->beginChangeGesture();

    parameter->setValueNotifyingHost (normalised);

    if (needsOwnGesture)
        parameter->endChangeGesture();

    if (ownsTransaction)
        endTransaction();
}

void JangleboltProcessor::beginTransaction()
{
    const juce::ScopedLock lock (stateLock);

    // Nested calls just count up, so the snapshot stays that of the outermost start.
    if (transactionDepth++ == 0)
        transactionStart = captureSnapshot();
}

void JangleboltProcessor::endTransaction()
{
    const juce::ScopedLock lock (stateLock);

    if (transactionDepth == 0 || --transactionDepth > 0)
        return;

    auto now = captureSnapshot();

    // A drag that returns to its starting value adds no step and leaves the redo list intact.
    if (haveSameSound (transactionStart, now))
        return;

    // Serials are not reused, so a mark taken earlier stays comparable after old steps have been
    // dropped.
    undoHistory.push_back ({ std::move (transactionStart), std::move (now), recordedSteps++ });

    if (undoHistory.size() > maximumUndoSteps)
        undoHistory.erase (undoHistory.begin());

    redoHistory.clear();
}

void JangleboltProcessor::beginParameterGesture (const juce::String& parameterId)
{
    const juce::ScopedLock lock (stateLock);

    // A drag that never ended is closed before the next one starts.
    if (gestureParameterId.isNotEmpty())
        finishPendingEdits();

    // The transaction opens first, so that its snapshot predates the drag.
    beginTransaction();
    gestureParameterId = parameterId;

    if (auto* parameter = parameters.getParameter (parameterId))
        parameter->beginChangeGesture();
}

void JangleboltProcessor::endParameterGesture (const juce::String& parameterId)
{
    const juce::ScopedLock lock (stateLock);

    // A late end, arriving after finishPendingEdits has closed the drag, must not close a
    // transaction opened since.
    if (gestureParameterId.isEmpty() || parameterId != gestureParameterId)
        return;

    if (auto* parameter = parameters.getParameter (parameterId))
        parameter->endChangeGesture();

    gestureParameterId.clear();
    endTransaction();
}

void JangleboltProcessor::finishPendingEdits()
{
    const juce::ScopedLock lock (stateLock);

    if (gestureParameterId.isNotEmpty())
    {
        if (auto* parameter = parameters.getParameter (gestureParameterId))
            parameter->endChangeGesture();

        gestureParameterId.clear();
    }

    // Unwinds all nesting levels; closing the last one records whatever has changed so far.
    while (transactionDepth > 0)
        endTransaction();
}

std::uint64_t JangleboltProcessor::markUndoHistory() const
{
    const juce::ScopedLock lock (stateLock);
    return recordedSteps;
}

void JangleboltProcessor::joinStepsSince (std::uint64_t mark)
{
    const juce::ScopedLock lock (stateLock);

    if (transactionDepth != 0)
        return;

    // Steps are recorded in increasing serials, so the ones since the mark
    // are the newest; one that was undone meanwhile breaks the run.
    auto first = undoHistory.end();
    while (first != undoHistory.begin() && std::prev (first)->serial >= mark)
        --first;

    const auto joinedCount = std::distance (first, undoHistory.end());
    if (joinedCount < 2 || ! redoHistory.empty())
        return;

    // With a mark of 5 and steps 5, 6 and 7, the joined step runs from the sound before 5 to the
    // sound after 7 and keeps serial 7.
    HistoryEntry joined { std::move (first->before), std::move (undoHistory.back().after), undoHistory.back().serial };
    undoHistory.erase (first, undoHistory.end());

    // Steps that cancel each other out vanish altogether.
    if (! haveSameSound (joined.before, joined.after))
        undoHistory.push_back (std::move (joined));
}

bool JangleboltProcessor::canUndo() const
{
    const juce::ScopedLock lock (stateLock);
    return ! undoHistory.empty();
}

bool JangleboltProcessor::canRedo() const
{
    const juce::ScopedLock lock (stateLock);
    return ! redoHistory.empty();
}

void JangleboltProcessor::undo()
{
    const juce::ScopedLock lock (stateLock);

    // An open transaction still needs its start snapshot to match the edit in progress, so undo
    // does nothing until it is closed.
    if (transactionDepth != 0 || undoHistory.empty())
        return;

    auto entry = std::move (undoHistory.back());
    undoHistory.pop_back();

    applySnapshot (entry.before);
    activeAB = entry.before.activeAB;
    redoHistory.push_back (std::move (entry));
}

void JangleboltProcessor::redo()
{
    const juce::ScopedLock lock (stateLock);

    if (transactionDepth != 0 || redoHistory.empty())
        return;

    auto entry = std::move (redoHistory.back());
    redoHistory.pop_back();

    applySnapshot (entry.after);
    activeAB = entry.after.activeAB;
    undoHistory.push_back (std::move (entry));
}

void JangleboltProcessor::applySnapshot (const SoundSnapshot& snapshot)
{
    const juce::ScopedLock lock (stateLock);

    const auto& allParameters = getParameters();

    if ((int) snapshot.values.size() != allParameters.size())
        return;

    for (int i = 0; i < allParameters.size(); ++i)
    {
        auto* parameter = allParameters[i];
        const auto target = snapshot.values[(size_t) i];

        // Skipping equal values spares the host empty gestures.
        if (parameter->getValue() == target)
            continue;

        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost (target);
        parameter->endChangeGesture();
    }

    parameters.state.setProperty (StateIds::presetName, snapshot.presetName, nullptr);
    parameters.state.setProperty (StateIds::presetReference, snapshot.presetReference, nullptr);

    updateHostDisplay (juce::AudioProcessorListener::ChangeDetails {}.withNonParameterStateChanged (true));
}
