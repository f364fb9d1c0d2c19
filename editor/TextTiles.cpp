/*
 * Draws text through a small image cache: each call first drops stale or surplus tiles, then finds
 * or renders the matching tile and copies it into place. The scale is held once in tileScale, not
 * in each tile's key, so draw() must settle it before findOrRender() reads it. Tile positions are
 * in device pixels, text boxes in the caller's units.
 */
#include "editor/TextTiles.h"

namespace
{
/** The device pixels a text's ink can touch, at scale. */
juce::Rectangle<int> inkPixels (const juce::String& text,
                                const juce::Font& font,
                                juce::Rectangle<int> area,
                                juce::Justification justification,
                                float scale)
{
    juce::GlyphArrangement arrangement;
    // Cut to the box width and then justified into the box, as drawText does, so the measured ink
    // matches the rendered text.
    arrangement.addCurtailedLineOfText (font, text, 0.0f, 0.0f, (float)area.getWidth(), true);
    arrangement.justifyGlyphs (0,
                               arrangement.getNumGlyphs(),
                               (float)area.getX(),
                               (float)area.getY(),
                               (float)area.getWidth(),
                               (float)area.getHeight(),
                               justification);
    const auto ink = arrangement.getBoundingBox (0, -1, true);
    // Rounds outwards, plus a pixel for soft edges: at scale 1.25, ink from 10.2 to 20.4 spans
    // 12.75 to 25.5, so 12 to 26, then 11 to 27.
    return ink.transformedBy (juce::AffineTransform::scale (scale)).getSmallestIntegerContainer().expanded (1);
}
} // namespace

void TextTiles::draw (juce::Graphics& g,
                      const juce::String& text,
                      juce::Rectangle<int> area,
                      juce::Justification justification,
                      juce::Colour textColour,
                      juce::Colour background)
{
    if (text.isEmpty() || ! g.clipRegionIntersects (area))
        return;

    // Another scale makes every tile stale; another palette leaves the old
    // colours' tiles unused, so past a few dozen the cache starts over too,
    // which keeps the search short and the memory small.
    const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    // Tested before the search, so with 64 tiles held the next call starts over even if its text
    // is among them.
    if (scale != tileScale || tiles.size() >= maxTiles)
    {
        tiles.clear();
        tileScale = scale;
    }

    const auto& tile = findOrRender (text, g.getCurrentFont(), area, justification, textColour, background);
    if (tile.image.isNull())
        return;

    // Device position over scale, so the context's own scale puts the image
    // on whole device pixels: the renderer then copies instead of resampling.
    juce::Graphics::ScopedSaveState saved (g);
    // Images take the context's opacity, so a translucent colour set by the caller would otherwise
    // fade the tile.
    g.setOpacity (1.0f);
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    // At scale 1.5, device x 30 becomes 20 here and the context turns it back into 30.
    g.drawImageTransformed (tile.image,
                            juce::AffineTransform::translation ((float)tile.devicePixels.getX(),
                                                                (float)tile.devicePixels.getY())
                                .scaled (1.0f / tileScale));
}

const TextTiles::Tile& TextTiles::findOrRender (const juce::String& text,
                                                const juce::Font& font,
                                                juce::Rectangle<int> area,
                                                juce::Justification justification,
                                                juce::Colour textColour,
                                                juce::Colour background)
{
    for (const auto& tile : tiles)
        if (tile.area == area && tile.justification == justification.getFlags() && tile.textColour == textColour
            && tile.background == background && tile.text == text && tile.font == font)
            return tile;

    Tile tile{ text, font, area, justification.getFlags(), textColour, background, {}, {} };
    tile.devicePixels = inkPixels (text, font, area, justification, tileScale);

    if (! tile.devicePixels.isEmpty())
    {
        // Created uncleared, so the fill must cover it before the text is drawn.
        tile.image = juce::Image (juce::Image::RGB, tile.devicePixels.getWidth(), tile.devicePixels.getHeight(), false);
        juce::Graphics tileGraphics (tile.image);
        tileGraphics.fillAll (background);
        // Scales first, then shifts by whole pixels, which keeps the glyphs' sub-pixel position.
        tileGraphics.addTransform (juce::AffineTransform::scale (tileScale).translated (
            (float)-tile.devicePixels.getX(), (float)-tile.devicePixels.getY()));
        tileGraphics.setFont (font);
        tileGraphics.setColour (textColour);
        tileGraphics.drawText (text, area, justification, true);
    }

    // Stored even without an image, which spares measuring again; the returned reference lasts
    // until the vector next changes.
    tiles.push_back (std::move (tile));
    return tiles.back();
}
