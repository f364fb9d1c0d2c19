#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

/** Texts that sit on a plain colour and never change, kept as small opaque
    images at the device's resolution and copied into place when painted.

    At a fractional scale the software renderer pays a lot per glyph (a copy of
    the font, a search of its glyph cache, a copy of the glyph's edge table and
    a clip of it); an animated repaint draws well over a hundred glyphs that
    never change. A tile is rendered by the same renderer at the same sub-pixel
    position on the same colour, so copying it gives the pixels direct drawing
    would give. Tiles are rebuilt whenever the scale changes, and a tile is
    only reused for the same words, font, box and colours. */
class TextTiles
{
public:
    /** Draws text like drawText with an ellipsis allowed, in the context's
        current font, in textColour on the plain background colour, which must
        be what is under the text's ink when it is painted. */
    void draw (juce::Graphics& g,
               const juce::String& text,
               juce::Rectangle<int> area,
               juce::Justification justification,
               juce::Colour textColour,
               juce::Colour background);

private:
    struct Tile
    {
        juce::String text;
        juce::Font font;
        juce::Rectangle<int> area;
        int justification;
        juce::Colour textColour, background;
        juce::Rectangle<int> devicePixels; // where the image goes, in device pixels
        juce::Image image;
    };

    const Tile& findOrRender (const juce::String&, const juce::Font&, juce::Rectangle<int>, juce::Justification,
                              juce::Colour, juce::Colour);

    static constexpr size_t maxTiles = 64;
    float tileScale = 0.0f;
    std::vector<Tile> tiles;
};
