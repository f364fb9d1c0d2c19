#pragma once

#include "SnapshotOptions.h"

#include "processor/JangleboltProcessor.h"

namespace janglebolt::snapshot
{

/** Prepares the processor for the file's rate and layout and plays the whole
    file through it in 512-sample blocks, so its published display values show
    the end of the file. */
[[nodiscard]] juce::Result playThrough (JangleboltProcessor& processor, const juce::File& audio);

/** The editor for this processor at the given window width, drawn into an
    image; with the About card open on request. */
juce::Image drawEditor (JangleboltProcessor& processor, int windowWidth, bool withAboutCard = false);

/** The processor's published display values as one JSON object. */
juce::String displayValuesAsJson (const JangleboltProcessor& processor);

} // namespace janglebolt::snapshot
