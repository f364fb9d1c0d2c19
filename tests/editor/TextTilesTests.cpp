/*
 * Paints the same text directly and through TextTiles and demands identical pixels. paintText
 * makes both pictures from one TextCase, differingPixels compares them, and inkPixels rules out a
 * match between two blank images. The tests keep one TextTiles across many calls, so the order
 * matters: earlier paints leave tiles that later ones may reuse or must not confuse with their
 * own.
 */
#include "editor/EditorFonts.h"
#include "editor/TextTiles.h"

#include <gtest/gtest.h>

namespace
{
// Serves both as the fill and as the background passed to the tiles; the two must agree for the
// pixels to match.
const juce::Colour under (0xff2b1030);

struct TextCase
{
    juce::String text;
    float fontHeight;
    bool bold;
    juce::Rectangle<int> area;
    juce::Justification justification;
};

/** Paints text at a scale, either drawn directly or through the tiles, with an
    optional clip in panel coordinates. */
juce::Image paintText (const TextCase& c, float scale, juce::Colour colour, TextTiles* tiles, juce::Rectangle<int> clip = {})
{
    // The canvas is 240 by 60 in unscaled units, so scale 1.25 gives 300 by 75 pixels. Text areas
    // must fit inside it.
    juce::Image image (juce::Image::ARGB, juce::roundToInt (240 * scale), juce::roundToInt (60 * scale), true);
    juce::Graphics g (image);
    g.fillAll (under);
    // Set before the clip and the drawing, so both use unscaled coordinates.
    g.addTransform (juce::AffineTransform::scale (scale));
    if (! clip.isEmpty())
        g.reduceClipRegion (clip);
    g.setFont (editorFont (c.fontHeight, c.bold));
    if (tiles != nullptr)
        tiles->draw (g, c.text, c.area, c.justification, colour, under);
    else
    {
        g.setColour (colour);
        // The final true shortens text that is too long with an ellipsis, which the tiles have to
        // reproduce.
        g.drawText (c.text, c.area, c.justification, true);
    }
    return image;
}

// Walks the bounds of the first image only, so both must have the same size.
int differingPixels (const juce::Image& a, const juce::Image& b)
{
    int count = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            count += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;
    return count;
}

// Counts every pixel that is not exactly the background, including the soft edges of glyphs.
int inkPixels (const juce::Image& image)
{
    int count = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            count += image.getPixelAt (x, y) != under ? 1 : 0;
    return count;
}
} // namespace

// A tile must give exactly the pixels drawing the text would have given, at
// any scale (the sub-pixel position of every glyph is kept) and through a clip.
TEST (TextTiles, CopiesExactlyWhatDirectDrawingPaints)
{
    const TextCase cases[] = {
        { "TRIGGER RANGE", 16.0f, true, { 8, 6, 200, 25 }, juce::Justification::centredLeft },
        { "Drag down to increase contact", 12.0f, false, { 3, 30, 230, 23 }, juce::Justification::centredRight },
        { "C O N T A C T   /   F R I C T I O N", 12.0f, false, { 5, 2, 230, 18 }, juce::Justification::centredLeft },
        { "A text far too long for its narrow box", 13.0f, true, { 10, 20, 120, 23 }, juce::Justification::centredLeft },
    };

    TextTiles tiles; // one cache across scales: a new scale must rebuild it
    // 1.5 comes back after two other scales, so tiles left from those must not be used for it.
    for (const auto scale : { 1.0f, 1.5f, 1.25f, 0.75f, 1.5f })
        for (const auto& c : cases)
        {
            const auto ink = juce::Colour (0xfffff1dc);
            const auto direct = paintText (c, scale, ink, nullptr);
            // Without visible text, zero differing pixels would prove nothing.
            ASSERT_GT (inkPixels (direct), 20) << c.text;

            EXPECT_EQ (differingPixels (paintText (c, scale, ink, &tiles), direct), 0) << c.text << " at " << scale;
            EXPECT_EQ (differingPixels (paintText (c, scale, ink, &tiles), direct), 0)
                << c.text << " at " << scale << ", second time from the cache";

            // Cuts through the middle of the text area: for the first case it covers x from 8 to
            // 108. The tile is already cached from unclipped paints, so this shows that a reused
            // tile respects the clip.
            const juce::Rectangle<int> halfClip (c.area.getX(), 0, c.area.getWidth() / 2, 60);
            EXPECT_EQ (differingPixels (paintText (c, scale, ink, &tiles, halfClip),
                                        paintText (c, scale, ink, nullptr, halfClip)),
                       0)
                << c.text << " at " << scale << ", clipped";
        }
}

TEST (TextTiles, AnotherColourOrFontIsAnotherTile)
{
    const TextCase c{ "INPUT / OUTPUT", 13.0f, true, { 8, 10, 200, 23 }, juce::Justification::centredLeft };
    TextTiles tiles;
    const auto cream = paintText (c, 1.5f, juce::Colour (0xfffff1dc), &tiles);
    // Only the colour differs from the paint before, so a cache that ignored colour would hand
    // back the cream tile.
    const auto red = paintText (c, 1.5f, juce::Colour (0xffff797f), &tiles);
    EXPECT_EQ (differingPixels (red, paintText (c, 1.5f, juce::Colour (0xffff797f), nullptr)), 0);
    EXPECT_GT (differingPixels (cream, red), 20);

    // Many palettes' worth of tiles: the cache starts over and stays exact.
    for (int i = 0; i < 150; ++i)
    {
        const auto colour = juce::Colour::fromHSV ((float)i / 150.0f, 0.6f, 0.9f, 1.0f);
        ASSERT_EQ (differingPixels (paintText (c, 1.5f, colour, &tiles), paintText (c, 1.5f, colour, nullptr)), 0) << i;
    }

    // Changes nothing but the weight, so a bold tile used by mistake would show up as differing
    // pixels.
    auto plain = c;
    plain.bold = false;
    EXPECT_EQ (differingPixels (paintText (plain, 1.5f, juce::Colour (0xfffff1dc), &tiles),
                                paintText (plain, 1.5f, juce::Colour (0xfffff1dc), nullptr)),
               0);
}
