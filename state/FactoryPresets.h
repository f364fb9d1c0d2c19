#pragma once

#include "processor/Parameters.h"

#include <juce_core/juce_core.h>

#include <array>

namespace janglebolt
{

constexpr int numFactoryPresets = 8;

/** One built-in sound: plain (real-unit) values of the preset parameters, in
    the order of the first numPresetParameters entries of presetParameterIds. */
struct FactoryPreset
{
    const char* name;
    std::array<float, numPresetParameters> plainValues;
};

/** The built-in sounds; their order is the preset index used by the menu and
    by previous/next stepping. The first one is also the parameter defaults. */
extern const std::array<FactoryPreset, numFactoryPresets> factoryPresets;

/** Names of factoryPresets, in the same order. Never changes at run time. */
extern const juce::StringArray factoryPresetNames;

} // namespace janglebolt
