#pragma once

#include <juce_graphics/juce_graphics.h>

/** The six colours the whole editor is drawn from. */
struct Palette
{
    juce::Colour background;
    juce::Colour ink;
    juce::Colour accent;
    juce::Colour signal;
    juce::Colour secondary;
    juce::Colour muted;
};

constexpr int numPalettes = 6;

/** Rows 1..5 of the curated table; row 0 for 0 and for any other index. */
Palette paletteForIndex (int index) noexcept;
