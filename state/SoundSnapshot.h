#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

namespace janglebolt
{

/** A complete sound: the unit of undo/redo and of the A/B slots. */
struct SoundSnapshot
{
    /** Normalised value of every parameter, in processor order. */
    std::vector<float> values;
    juce::String presetName;
    juce::String presetReference;
    /** The active A/B slot at capture time (used by the undo history only). */
    int activeAB = 0;
};

/** One undoable step: the sound before and after it. */
struct HistoryEntry
{
    SoundSnapshot before;
    SoundSnapshot after;
    /** Counts the steps ever recorded: this one was recorded as number `serial`. */
    std::uint64_t serial = 0;
};

} // namespace janglebolt
