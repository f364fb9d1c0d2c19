#include "processor/JangleboltProcessor.h"

using namespace janglebolt;

void JangleboltProcessor::selectABSlot (int index)
{
    const juce::ScopedLock lock (stateLock);

    index = juce::jlimit (0, 1, index);

    if (index == activeAB)
        return;

    finishPendingEdits();

    // The slot being left keeps the live sound, edits included.
    abSlots[(size_t) activeAB] = captureSnapshot();

    beginTransaction();
    activeAB = index;

    // Bypass and Auto Gain are not part of a compared sound: they stay as
    // they are whichever slot is active.
    auto target = abSlots[(size_t) index];

    if (target.values.size() == (size_t) numParameters)
        for (const auto carriedOver : { bypassIndex, autoGainIndex })
            target.values[(size_t) carriedOver] = rawValue (carriedOver);

    applySnapshot (target);
    endTransaction();
}

int JangleboltProcessor::getActiveABSlot() const
{
    const juce::ScopedLock lock (stateLock);
    return activeAB;
}

void JangleboltProcessor::copyActiveToOtherSlot()
{
    const juce::ScopedLock lock (stateLock);

    abSlots[(size_t) (1 - activeAB)] = captureSnapshot();
    updateHostDisplay (juce::AudioProcessorListener::ChangeDetails {}.withNonParameterStateChanged (true));
}
