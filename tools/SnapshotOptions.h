#pragma once

#include "RenderOptions.h"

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

} // namespace janglebolt::snapshot
