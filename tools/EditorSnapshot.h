#pragma once

#include "SnapshotOptions.h"

#include "processor/JangleboltProcessor.h"

namespace janglebolt::snapshot
{

/** Prepares the processor for the file's rate and layout and plays the whole
    file through it in 512-sample blocks, so its published display values show
    the end of the file. */
[[nodiscard]] juce::Result playThrough (JangleboltProcessor& processor, const juce::File& audio);

/** What the panel shows besides the processor's own state: the transient
    things a user opens, held or types into. */
struct PanelView
{
    bool aboutCard = false;
    std::optional<juce::String> menu;        // one of menuNames
    std::optional<juce::String> editedValue; // one of editableValueIds
    bool listenHeld = false;
    std::optional<juce::String> focusedControl; // a control's title
    juce::File userPresetsFolder;            // empty: the user's own
};

/** The editor for this processor at the given window width, drawn into an
    image with the view's transient state shown; a null image when the view
    names a focused control the panel does not have. */
juce::Image drawEditor (JangleboltProcessor& processor, int windowWidth, const PanelView& view = {});

/** The processor's published display values as one JSON object. */
juce::String displayValuesAsJson (const JangleboltProcessor& processor);

} // namespace janglebolt::snapshot
