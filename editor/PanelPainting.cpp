#include "editor/PanelPainting.h"

#include "editor/EditorFonts.h"
#include "editor/PanelLayout.h"
#include "editor/TextTiles.h"

#include <cmath>
#include <utility>
#include <vector>

namespace
{
using juce::Colour;
using juce::Justification;
using juce::Rectangle;

// The resting pose of the title letters: each has its own small tilt and lift
// so the word looks hand-set even when nothing moves.
constexpr std::array<float, 6> titleLetterTilt{ -0.045f, 0.035f, -0.025f, 0.04f, -0.035f, 0.025f };
constexpr std::array<float, 6> titleLetterLift{ -1.0f, 2.0f, -2.0f, 1.0f, -1.0f, 0.0f };

constexpr float activityGate = 0.003f;
constexpr float surfaceRestY = 365.0f;
constexpr float surfaceSwing = 46.0f;
constexpr float objectEndY = 233.0f;
constexpr float objectLeftX = 128.0f;
constexpr float objectRightX = 772.0f;
constexpr float objectMidX = 450.0f;
constexpr float lineWidth = 3.0f;
constexpr int frameCornerSize = 5;
constexpr float guideTop = 205.0f;
constexpr float guideBottom = 380.0f;

// Where each region draws: a repaint of other regions skips it entirely.
const Rectangle<int> titleInk{ 0, 0, 830, 92 };
const Rectangle<int> triggerRangeInk{ 24, 700, 560, 80 };
const Rectangle<int> metersInk{ 610, 700, 566, 70 };

/** Runs paint with the clip narrowed to area. The software renderer sizes the
    edge table of every path, stroke and rotated glyph to the bounds of the whole
    clip, and the animated regions together span most of the panel: narrowing
    the clip first keeps those tables the size of what is drawn. */
template <typename Paint>
void paintWithin (juce::Graphics& g, Rectangle<int> area, Paint&& paint)
{
    juce::Graphics::ScopedSaveState saved (g);
    if (g.reduceClipRegion (area))
        paint();
}

/** Paints a small shape with the clip narrowed to where it can reach, for the
    same reason as paintWithin: the shapes of the contact display are small
    parts of a tall region. */
template <typename Paint>
void paintNear (juce::Graphics& g, Rectangle<float> reach, Paint&& paint)
{
    paintWithin (g, reach.getSmallestIntegerContainer().expanded (1), std::forward<Paint> (paint));
}

/** A stroke's outline stays within three widths of its path, even at a sharp mitred joint. */
Rectangle<float> strokeReach (const juce::Path& path, float width)
{
    return path.getBounds().expanded (3.0f * width);
}

void text (juce::Graphics& g, const juce::String& s, Rectangle<int> area, Justification justification)
{
    g.drawText (s, area, justification, true);
}

float activityOf (const PanelPaintValues& v)
{
    return juce::jlimit (0.0f, 1.0f, 3.0f * v.contactLevel);
}

void paintTitle (juce::Graphics& g, TextTiles& tiles, const Palette& p, const PanelPaintValues& v, float wobble)
{
    const auto font = editorFont (53.0f, true);
    g.setFont (font);
    const juce::String word ("JANGLE");
    float x = 24.0f;

    for (int i = 0; i < word.length(); ++i)
    {
        const auto letter = word.substring (i, i + 1);
        const auto w = font.getStringWidthFloat (letter) + 1.0f;
        const auto lift =
            std::sin (2.3f * (float)i + 1.4f * v.animationPhase) * wobble * 2.2f + titleLetterLift[(size_t)i];
        const auto angle = std::sin (1.9f * (float)i + v.animationPhase) * wobble * 0.045f + titleLetterTilt[(size_t)i];

        juce::Graphics::ScopedSaveState saved (g);
        g.addTransform (juce::AffineTransform::rotation (angle, x + w / 2.0f, 45.0f).translated (0.0f, lift));
        g.setColour (p.signal.withAlpha (0.55f));
        text (g, letter, { (int)x + 1, 12, (int)w + 3, 64 }, Justification::centredLeft);
        g.setColour (p.ink);
        text (g, letter, { (int)x, 10, (int)w + 3, 64 }, Justification::centredLeft);
        x += w;
    }

    g.setColour (p.ink);
    text (g, "BOLT", { (int)x + 1, 10, 190, 64 }, Justification::centredLeft);

    g.setFont (editorFont (12.0f));
    tiles.draw (g,
                "C O N T A C T   /   F R I C T I O N   /   R E S O N A N C E",
                { 27, 72, 790, 18 },
                Justification::centredLeft,
                p.ink,
                p.background);
}

/** A 1-pixel line along x from 24 to 1176, centred on y: the same coverage as a
    stroked line, without building a path for it. */
void paintRules (juce::Graphics& g, const Palette& p, std::initializer_list<float> rows)
{
    g.setColour (p.muted);
    for (auto y : rows)
    {
        const Rectangle<float> rule (24.0f, y - 0.5f, 1152.0f, 1.0f);
        if (g.clipRegionIntersects (rule.getSmallestIntegerContainer()))
            g.fillRect (rule);
    }
}

/** The part of a frame filled as one plain rectangle. */
Rectangle<int> frameInterior (Rectangle<int> frame)
{
    return frame.reduced (frameCornerSize + 1);
}

/** A rounded, opaque frame: a thin ring along the rounded outline, then the
    large interior as one plain rectangle, the cheapest fill there is. Ring and
    interior overlap by two units, so at any scale every pixel between them is
    covered whole by one of the two and no seam shows. Nothing here clips: at
    fractional scales a clipped-out rectangle turns the clip into an edge
    table, which costs more than the pixels it saves. */
void fillFrame (juce::Graphics& g, Rectangle<int> frame)
{
    const auto interior = frameInterior (frame);
    juce::Path ring;
    ring.addRoundedRectangle (frame.toFloat(), (float)frameCornerSize);
    ring.addRectangle (interior.reduced (2).toFloat());
    ring.setUsingNonZeroWinding (false);
    g.fillPath (ring);
    g.fillRect (interior.toFloat());
}

/** The background as overlapping rectangles around the frame interiors, which
    the frames paint whole themselves. Neighbours overlap by two units, so no
    seam shows between them at any scale. */
const std::vector<Rectangle<float>>& backgroundTiles()
{
    static const auto tiles = []
    {
        juce::RectangleList<int> area (Rectangle<int> (0, 0, panelLayout::baseWidth, panelLayout::baseHeight));
        for (const auto& frame : { panelLayout::contactDisplayArea, panelLayout::materialBehaviorBox })
            area.subtract (frameInterior (frame).reduced (1));

        std::vector<Rectangle<float>> result;
        for (const auto& tile : area)
            result.push_back (tile.expanded (1).toFloat());
        return result;
    }();
    return tiles;
}

void paintBackground (juce::Graphics& g, const Palette& p)
{
    g.setColour (p.background);
    for (const auto& tile : backgroundTiles())
        if (g.clipRegionIntersects (tile.getSmallestIntegerContainer()))
            g.fillRect (tile);
}

Colour frameColour (const Palette& p)
{
    return p.background.interpolatedWith (p.ink, 0.045f);
}

void paintMaterialBehaviorFrame (juce::Graphics& g, TextTiles& tiles, const Palette& p)
{
    g.setColour (frameColour (p));
    fillFrame (g, panelLayout::materialBehaviorBox);
    g.setColour (p.ink);
    g.setFont (editorFont (19.0f, true));
    tiles.draw (g, "MATERIAL", { 914, 164, 236, 27 }, Justification::centredLeft, p.ink, frameColour (p));
    g.setFont (editorFont (18.0f, true));
    tiles.draw (g, "BEHAVIOR", { 914, 367, 236, 25 }, Justification::centredLeft, p.ink, frameColour (p));
}

void paintContactFrame (juce::Graphics& g, TextTiles& tiles, const Palette& p, float activity)
{
    g.setColour (frameColour (p));
    fillFrame (g, panelLayout::contactDisplayArea);

    g.setColour (p.ink);
    g.setFont (editorFont (23.0f, true));
    tiles.draw (g, "CONTACT", { 42, 164, 220, 30 }, Justification::centredLeft, p.ink, frameColour (p));

    const bool touching = activity > activityGate;
    const auto indicatorColour = touching ? p.signal : p.muted;
    g.setColour (indicatorColour);
    const Rectangle<float> indicator (790.0f, 175.0f, 7.0f, 7.0f);
    paintNear (g, indicator, [&] { g.fillEllipse (indicator); });
    g.setFont (editorFont (12.0f, true));
    tiles.draw (g,
                touching ? "CONTACT" : "READY",
                { 803, 166, 65, 24 },
                Justification::centredLeft,
                indicatorColour,
                frameColour (p));
}

void paintContactDisplay (juce::Graphics& g, TextTiles& tiles, const Palette& p, const PanelPaintValues& v, float activity)
{
    const juce::PathStrokeType stroke (lineWidth, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);

    // The ring is drawn in storage order, so new samples sweep across from the left.
    juce::Path surface;
    const auto count = (int)v.surfaceHistory.size();
    for (int i = 0; i < count; ++i)
    {
        const auto x = 24.0f + (float)i * 852.0f / (float)(count - 1);
        const auto y = v.reducedMotion ? surfaceRestY : surfaceRestY - surfaceSwing * v.surfaceHistory[(size_t)i];
        if (i == 0)
            surface.startNewSubPath (x, y);
        else
            surface.lineTo (x, y);
    }
    g.setColour (p.accent);
    paintNear (g, strokeReach (surface, lineWidth), [&] { g.strokePath (surface, stroke); });

    const auto ct = v.contact;
    const auto offset = v.reducedMotion ? 0.0f : juce::jlimit (-30.0f, 30.0f, surfaceSwing * v.objectPosition);
    const auto lowPoint = surfaceRestY - 115.0f * (1.0f - ct) * (1.0f - ct) - offset;
    const auto controlY = 2.0f * lowPoint - objectEndY;

    juce::Path object;
    object.startNewSubPath (objectLeftX, objectEndY);
    object.quadraticTo (objectMidX, controlY, objectRightX, objectEndY);
    g.setColour (p.secondary);
    paintNear (g, strokeReach (object, lineWidth), [&] { g.strokePath (object, stroke); });

    for (auto t : { 0.0f, 0.3f, 0.7f, 1.0f })
    {
        const auto px = objectLeftX + (objectRightX - objectLeftX) * t;
        const auto py = (1.0f - t) * (1.0f - t) * objectEndY + 2.0f * (1.0f - t) * t * controlY + t * t * objectEndY;
        const Rectangle<float> dot (px - 5.0f, py - 5.0f, 10.0f, 10.0f);
        paintNear (g, dot, [&] { g.fillEllipse (dot); });
    }

    // Dashes of 3 with gaps of 5, 1 pixel wide, drawn as the rectangles a
    // stroked dash covers (cheaper than one path per dash).
    g.setColour (p.muted.withAlpha (0.6f));
    for (float y = guideTop; y < guideBottom; y += 8.0f)
        g.fillRect (Rectangle<float> (objectMidX - 0.5f, y, 1.0f, juce::jmin (3.0f, guideBottom - y)));

    if (activity > activityGate)
    {
        g.setColour (p.signal.withAlpha (0.4f + 0.6f * activity));
        paintNear (g,
                   { 430.0f, lowPoint - 24.0f, 40.0f, 20.0f },
                   [&]
                   {
                       g.drawLine (450.0f, lowPoint - 8.0f, 450.0f, lowPoint - 22.0f, 2.0f);
                       g.drawLine (440.0f, lowPoint - 6.0f, 432.0f, lowPoint - 17.0f, 2.0f);
                       g.drawLine (460.0f, lowPoint - 6.0f, 468.0f, lowPoint - 17.0f, 2.0f);
                   });
    }

    g.setColour (p.accent);
    g.fillRect (43, 432, 26, 3);
    g.setColour (p.secondary);
    g.fillRect (188, 432, 26, 3);
    g.setColour (p.ink);
    g.setFont (editorFont (11.0f, true));
    tiles.draw (g, "SURFACE", { 77, 422, 100, 23 }, Justification::centredLeft, p.ink, frameColour (p));
    tiles.draw (g, "OBJECT", { 222, 422, 100, 23 }, Justification::centredLeft, p.ink, frameColour (p));
    g.setFont (editorFont (12.0f));
    tiles.draw (g,
                "Drag down to increase contact",
                { 403, 422, 440, 23 },
                Justification::centredRight,
                p.ink,
                frameColour (p));
}

void paintTriggerRange (juce::Graphics& g, TextTiles& tiles, const Palette& p, const PanelPaintValues& v)
{
    using panelLayout::triggerFrequencyToX;
    const auto track = panelLayout::triggerTrackArea;
    const auto cy = (float)(track.getY() + track.getHeight() / 2);

    g.setColour (p.ink);
    g.setFont (editorFont (16.0f, true));
    tiles.draw (g, "TRIGGER RANGE", { 28, 708, 200, 25 }, Justification::centredLeft, p.ink, p.background);

    // Automation or a preset may invert the edges; the band is the same either way.
    const auto xLo = triggerFrequencyToX (juce::jmin (v.triggerLow, v.triggerHigh));
    const auto xHi = triggerFrequencyToX (juce::jmax (v.triggerLow, v.triggerHigh));

    g.setColour (p.ink.withAlpha (0.2f));
    g.fillRect (Rectangle<float> ((float)track.getX(), cy - 2.0f, (float)track.getWidth(), 4.0f));
    g.setColour (p.signal);
    g.fillRect (Rectangle<float> (xLo, cy - 2.0f, xHi - xLo, 4.0f));
    g.fillRect (Rectangle<float> (xLo - 4.0f, cy - 8.0f, 8.0f, 16.0f));
    g.fillRect (Rectangle<float> (xHi - 4.0f, cy - 8.0f, 8.0f, 16.0f));

    g.setColour (p.ink);
    g.setFont (editorFont (13.0f));
    tiles.draw (g, "-", { 339, 709, 14, 24 }, Justification::centredLeft, p.ink, p.background);
    g.setFont (editorFont (11.0f));
    tiles.draw (g, "30 Hz", { 32, 762, 90, 18 }, Justification::centredLeft, p.ink, p.background);
    tiles.draw (g,
                "1 kHz",
                { (int)triggerFrequencyToX (1000.0f) - 25, 762, 70, 18 },
                Justification::centredLeft,
                p.ink,
                p.background);
    tiles.draw (g, "18 kHz", { 499, 762, 70, 18 }, Justification::centredRight, p.ink, p.background);
}

void paintMeters (juce::Graphics& g, TextTiles& tiles, const Palette& p, const PanelPaintValues& v)
{
    g.setColour (p.ink);
    g.setFont (editorFont (13.0f, true));
    tiles.draw (g,
                v.listenActive ? "LISTENING TO TRIGGER BAND" : "INPUT / OUTPUT",
                { 618, 709, 470, 23 },
                Justification::centredLeft,
                p.ink,
                p.background);

    const auto trough = p.ink.withAlpha (0.12f);
    for (size_t k = 0; k < 2; ++k)
    {
        const auto y = 744.0f + 15.0f * (float)k;

        g.setColour (trough);
        g.fillRect (Rectangle<float> (620.0f, y, 180.0f, 7.0f));
        g.setColour (p.secondary);
        g.fillRect (Rectangle<float> (620.0f, y, meterFraction (v.inputPeak[k]) * 180.0f, 7.0f));

        g.setColour (trough);
        g.fillRect (Rectangle<float> (830.0f, y, 340.0f, 7.0f));
        g.setColour (v.outputClipped ? p.signal : p.accent);
        g.fillRect (Rectangle<float> (830.0f, y, meterFraction (v.outputPeak[k]) * 340.0f, 7.0f));
    }
}
} // namespace

bool contactIndicatorLit (const PanelPaintValues& v) noexcept
{
    return activityOf (v) > activityGate;
}

float meterFraction (float peak) noexcept
{
    const auto decibels = juce::jmax (-100.0f, 20.0f * std::log10 (juce::jmax (peak, 0.000001f)));
    return juce::jlimit (0.0f, 1.0f, (decibels + 60.0f) / 60.0f);
}

void paintPanel (juce::Graphics& g, TextTiles& tiles, const Palette& p, const PanelPaintValues& v)
{
    const auto activity = activityOf (v);
    const auto wobble = v.reducedMotion ? 0.0f : activity;

    paintBackground (g, p);
    paintWithin (g, titleInk, [&] { paintTitle (g, tiles, p, v, wobble); });
    paintRules (g, p, { 91.0f, 143.0f });
    paintWithin (g,
                 panelLayout::contactDisplayArea,
                 [&]
                 {
                     paintContactFrame (g, tiles, p, activity);
                     paintContactDisplay (g, tiles, p, v, activity);
                 });
    paintWithin (g, panelLayout::materialBehaviorBox, [&] { paintMaterialBehaviorFrame (g, tiles, p); });
    paintRules (g, p, { 477.0f, 589.0f, 696.0f, 786.0f });
    paintWithin (g, triggerRangeInk, [&] { paintTriggerRange (g, tiles, p, v); });
    paintWithin (g, metersInk, [&] { paintMeters (g, tiles, p, v); });
}
