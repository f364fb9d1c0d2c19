#pragma once

#include <juce_graphics/juce_graphics.h>

/** The editor's one typeface, "Arial", at a pixel height. Where Arial is not
    installed (Linux) the metric-compatible Liberation Sans stands in by name:
    the framework matches families exactly, so asking for "Arial" there would
    fall back to a font without bold and with other widths. */
juce::Font editorFont (float height, bool bold = false);
