#pragma once

#include "RenderOptions.h"

#include "processor/JangleboltProcessor.h"

namespace janglebolt::render
{

/** Applies a saved state, a preset and the --set values, in that order,
    before the processor is prepared. Stops at the first failure. */
[[nodiscard]] juce::Result applyOptions (JangleboltProcessor& processor, const RenderOptions& options);

/** Writes --save-state and --save-preset files, if asked for. */
[[nodiscard]] juce::Result saveRequestedFiles (JangleboltProcessor& processor, const RenderOptions& options);

/** The factory presets, then the user presets, one name per line. */
juce::String listPresets();

} // namespace janglebolt::render
