#pragma once

#include "RenderOptions.h"

#include <juce_graphics/juce_graphics.h>

namespace janglebolt::snapshot
{

/** What janglebolt-snapshot draws: the processor set up as for the renderer
    (state, preset, --set), optionally with audio played through it first. */
struct SnapshotOptions
{
    juce::File output;
    render::RenderOptions setup; // state, preset and --set values, applied as the renderer does
    std::optional<juce::File> input;
    std::optional<int> palette;
    double scale = 1.0;
    std::optional<int> width;
    bool reducedMotion = false;
    bool about = false;
    bool json = false;
    bool help = false;

    /** Part of the panel to write, in the logical 1200 x 840 space; the whole
        window when absent. */
    std::optional<juce::Rectangle<int>> region;
    /** A pop-up menu drawn open: "settings" or "presets". */
    std::optional<juce::String> menu;
    /** The named slider (by parameter ID) whose value box is drawn open for typing. */
    std::optional<juce::String> editedValue;
    /** Listen drawn held. */
    bool listen = false;
    std::optional<juce::String> focusedControl;
    /** The folder the preset menu lists as User Presets (default: the user's own). */
    std::optional<juce::File> userPresetsFolder;
};

struct ParseResult
{
    SnapshotOptions options;
    juce::String error;
    int exitCode = render::exitOk;

    bool ok() const { return error.isEmpty(); }
};

ParseResult parseCommandLine (const juce::StringArray& arguments);
juce::String usageText();

/** The menus --menu can open. */
inline const juce::StringArray menuNames { "settings", "presets" };

/** Parameter IDs of the controls that have a value box (--edit). */
inline const juce::StringArray editableValueIds {
    "contact", "tightness", "weight", "decay", "sensitivity", "tone", "mix", "output", "triggerLow", "triggerHigh"
};

/** A logical region in the pixels of a window `windowWidth` wide: both
    corners scaled by windowWidth / 1200 and rounded, so regions that meet
    in the logical space also meet in the picture. */
juce::Rectangle<int> regionInWindowPixels (juce::Rectangle<int> logicalRegion, int windowWidth);

} // namespace janglebolt::snapshot
