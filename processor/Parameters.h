#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

namespace janglebolt
{

/** Positions of the parameters in the processor's list. The order is the
    host-visible order and the order of every stored state; never reorder. */
enum ParameterIndex
{
    contactIndex = 0,
    tightnessIndex,
    weightIndex,
    decayIndex,
    sensitivityIndex,
    toneIndex,
    triggerLowIndex,
    triggerHighIndex,
    materialIndex,
    behaviorIndex,
    mixIndex,
    outputIndex,
    bypassIndex,
    autoGainIndex,
    numParameters
};

/** Number of parameters a preset carries: all but "bypass" and "autoGain". */
constexpr int numPresetParameters = 12;

enum class ParameterKind
{
    continuous,
    choice,
    toggle
};

/** One row of the parameter table. For choices, start/end are 0 and the
    number of choices minus one; for toggles 0 and 1. */
struct ParameterSpec
{
    const char* id;
    const char* name;
    ParameterKind kind;
    float start;
    float end;
    float skew;
    float defaultValue;
};

/** The one table every other part of the product reads parameter facts from. */
extern const std::array<ParameterSpec, numParameters> parameterTable;

/** IDs in processor order; a preset carries the first numPresetParameters. */
extern const std::array<const char*, numParameters> presetParameterIds;

const juce::StringArray& materialChoices();
const juce::StringArray& behaviorChoices();

/** Builds the framework's layout from the table, in table order. */
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

/** dB to linear gain with the framework's -100 dB floor (0 at or below it). */
float decibelsToOutputGain (float decibels) noexcept;

} // namespace janglebolt
