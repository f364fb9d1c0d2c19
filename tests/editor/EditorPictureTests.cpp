/*
 * Renders the open editor into an image and checks single pixels or pixel counts, so that palette
 * colours, meters, the trigger band, the contact display and Reduced Motion are tested as they
 * appear on screen. Each drawing starts from a fresh OpenEditor, writes values straight into the
 * processor and then takes picture(), some after a refresh tick. Coordinates are panel pixels,
 * which match image pixels because the editor opens at scale 1. The points depend on the layout,
 * so moving a control means moving its point here too.
 */
#include "EditorTestSupport.h"

#include "editor/PanelPainting.h"

using editortest::OpenEditor;

namespace
{
// Points of the 1200 x 840 panel that show one thing only.
const juce::Point<int> emptyBackground{ 600, 470 };
const juce::Point<int> insideLitWire{ 920, 198 }; // material 0 is lit by default
const juce::Point<int> insideUnlitSheetMetal{ 920, 240 };
const juce::Point<int> insideLitSlotA{ 742, 104 };
const juce::Point<int> idleIndicator{ 793, 178 };
const juce::Point<int> contactSliderBar{ 60, 537 }; // left of the Contact thumb
const juce::Point<int> tightnessSliderBar{ 340, 537 };

juce::Colour at (const juce::Image& image, juce::Point<int> point)
{
    return image.getPixelAt (point.x, point.y);
}

class EditorPicture : public ::testing::TestWithParam<int>
{
};
} // namespace

TEST_P (EditorPicture, ShowsThePaletteWhereAUserLooks)
{
    OpenEditor open;
    open.processor.palette = GetParam();
    open.processor.inputPeak[0] = 0.1f;  // -20 dBFS: two thirds of the bar
    open.processor.outputPeak[1] = 1.0f; // full scale: the whole bar
    // The panel takes over the palette in its refresh tick, so the tick has to come after the
    // fields are set and before the picture is taken.
    open.panel().runRefreshTick();
    const auto image = open.picture();
    const auto p = paletteForIndex (GetParam());
    // An unlit button is filled with the background moved 4.5 % of the way to the ink colour.
    const auto frame = p.background.interpolatedWith (p.ink, 0.045f);

    EXPECT_COLOUR_NEAR (at (image, emptyBackground), p.background, 1);
    EXPECT_COLOUR_NEAR (at (image, insideLitWire), p.accent, 1);
    EXPECT_COLOUR_NEAR (at (image, insideLitSlotA), p.accent, 1);
    EXPECT_COLOUR_NEAR (at (image, insideUnlitSheetMetal), frame, 2);
    EXPECT_COLOUR_NEAR (at (image, idleIndicator), p.muted, 2);
    EXPECT_COLOUR_NEAR (at (image, contactSliderBar), p.signal, 1);
    EXPECT_COLOUR_NEAR (at (image, tightnessSliderBar), p.accent, 1);

    // Input meter, left row: filled to x = 620 + 120, trough after that.
    const auto trough = p.background.overlaidWith (p.ink.withAlpha (0.12f));
    // 0.1 is -20 dB, and (-20 + 60) / 60 gives 2/3 of a bar 180 pixels wide, which is 120 pixels.
    // Both samples stay 5 pixels clear of the edge at x = 740.
    EXPECT_COLOUR_NEAR (at (image, { 735, 747 }), p.secondary, 1);
    EXPECT_COLOUR_NEAR (at (image, { 745, 747 }), trough, 2);
    // Only inputPeak[0] was set, so the second input row shows trough even here, close to its end
    // at x = 800.
    EXPECT_COLOUR_NEAR (at (image, { 790, 762 }), trough, 2) << "right input row is empty";
    EXPECT_COLOUR_NEAR (at (image, { 1165, 762 }), p.accent, 1) << "right output row is full";
}

// One test per palette index from 0 to numPalettes - 1, since Range leaves out its end. The lambda
// names them Palette0, Palette1 and so on.
INSTANTIATE_TEST_SUITE_P (AllPalettes,
                          EditorPicture,
                          ::testing::Range (0, numPalettes),
                          [] (const ::testing::TestParamInfo<int>& testInfo) { return "Palette" + std::to_string (testInfo.param); });

// The plain TEST cases share the name EditorPicture with the fixture but do not use it; the
// parameterised ones run as AllPalettes/EditorPicture.
TEST (EditorPicture, InvertedTriggerEdgesDrawTheSameBand)
{
    const auto drawTrack = [] (float low, float high)
    {
        OpenEditor open;
        testutil::setPlain (open.processor, "triggerLow", low);
        testutil::setPlain (open.processor, "triggerHigh", high);
        open.panel().runRefreshTick();
        // Pixel (0, 0) of this cut-out is panel point (24, 736), so the checks below subtract 24
        // and 736 from panel coordinates.
        return open.picture().getClippedImage ({ 24, 736, 556, 26 });
    };
    const auto ordered = drawTrack (80.0f, 12000.0f);
    const auto inverted = drawTrack (12000.0f, 80.0f);

    int differing = 0;
    for (int y = 0; y < ordered.getHeight(); ++y)
        for (int x = 0; x < ordered.getWidth(); ++x)
            differing += ordered.getPixelAt (x, y) != inverted.getPixelAt (x, y) ? 1 : 0;
    EXPECT_EQ (differing, 0);

    // And the band is where the logarithmic track puts 80 Hz and 12 kHz.
    const auto p = paletteForIndex (0);
    // x = 300 lies between the two edges and shows the band; x = 100 lies left of 80 Hz and shows
    // the bare track.
    EXPECT_COLOUR_NEAR (ordered.getPixelAt (300 - 24, 752 - 736), p.signal, 1);
    EXPECT_COLOUR_NEAR (
        ordered.getPixelAt (100 - 24, 752 - 736), p.background.overlaidWith (p.ink.withAlpha (0.2f)), 2);
}

TEST (EditorPicture, ReducedMotionDrawsTheSurfaceFlat)
{
    const auto drawSurfaceAt = [] (bool reducedMotion)
    {
        OpenEditor open;
        // The editor is already open and no tick follows, so the surface has to be read while
        // painting.
        for (auto& entry : open.processor.surfaceHistory)
            entry = 0.5f; // raised by 23 pixels when drawn
        open.processor.reducedMotion = reducedMotion;
        return open.picture();
    };
    const auto accent = paletteForIndex (0).accent;
    const juce::Point<int> restLine{ 300, 365 }, raisedLine{ 300, 342 };

    const auto moving = drawSurfaceAt (false);
    EXPECT_COLOUR_NEAR (at (moving, raisedLine), accent, 1);
    // Each picture is checked at both heights: the accent must be present at one and absent at the
    // other, so a surface drawn in both places fails.
    EXPECT_GT (editortest::colourDistance (at (moving, restLine), accent), 20);

    const auto still = drawSurfaceAt (true);
    EXPECT_COLOUR_NEAR (at (still, restLine), accent, 1);
    EXPECT_GT (editortest::colourDistance (at (still, raisedLine), accent), 20);
}

TEST (EditorPicture, ContactIndicatorAndImpactMarksFollowActivity)
{
    OpenEditor open;
    open.processor.contactLevel = 0.5f;
    const auto image = open.picture();
    const auto p = paletteForIndex (0);
    EXPECT_COLOUR_NEAR (at (image, idleIndicator), p.signal, 2);

    // The middle impact mark rises from the object's low point (contact 0.64).
    const auto lowPoint = 365.0f - 115.0f * 0.36f * 0.36f;
    EXPECT_COLOUR_NEAR (at (image, { 450, juce::roundToInt (lowPoint - 15.0f) }), p.signal, 40);
}

// 0.001 is -60 dB and gives 0; 1.0 is 0 dB and gives 1. 4.0, about +12 dB, is held at 1. Zero and
// negative input have no logarithm and must give 0, not an infinity or a NaN.
TEST (MeterFraction, IsLinearInDecibelsFromMinus60To0)
{
    EXPECT_FLOAT_EQ (meterFraction (0.001f), 0.0f);
    EXPECT_NEAR (meterFraction (0.1f), 2.0f / 3.0f, 1e-6f);
    EXPECT_FLOAT_EQ (meterFraction (1.0f), 1.0f);
    EXPECT_FLOAT_EQ (meterFraction (4.0f), 1.0f);
    EXPECT_FLOAT_EQ (meterFraction (0.0f), 0.0f);
    EXPECT_FLOAT_EQ (meterFraction (-1.0f), 0.0f);
}

TEST (EditorPicture, ReducedMotionStillsTheTitleButNotTheIndicator)
{
    const auto draw = [] (float contactLevel, bool reducedMotion)
    {
        OpenEditor open;
        open.processor.contactLevel = contactLevel;
        open.processor.reducedMotion = reducedMotion;
        return open.picture();
    };
    const auto countDiffering = [] (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
    {
        int differing = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                differing += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;
        return differing;
    };
    const juce::Rectangle<int> title{ 24, 12, 630, 72 };

    // The silent picture is the reference for both comparisons. No ticks run, so the animation
    // phase is the same in all three pictures and the title can differ only through the contact
    // level and Reduced Motion.
    const auto resting = draw (0.0f, false);
    EXPECT_GT (countDiffering (resting, draw (0.5f, false), title), 100) << "sound makes the letters wobble";
    const auto still = draw (0.5f, true);
    EXPECT_EQ (countDiffering (resting, still, title), 0) << "Reduced Motion keeps them at rest";
    EXPECT_COLOUR_NEAR (at (still, idleIndicator), paletteForIndex (0).signal, 2);
}

TEST (EditorPicture, ObjectOffsetIsLimitedTo30Pixels)
{
    // Contact 0.64 puts the object's low point at 350.1; the object moves up by
    // 46 pixels per unit of position, at most 30.
    struct Case
    {
        float position;
        int lowPointY;
    };
    // 0.5 moves the object up 23 pixels to 327. 2.0 would move it 92 but stops at 30, at 320. -9.0
    // moves it down and stops at 380.
    for (const auto& c : { Case{ 0.0f, 350 }, Case{ 0.5f, 327 }, Case{ 2.0f, 320 }, Case{ -9.0f, 380 } })
    {
        OpenEditor open;
        open.processor.objectPosition = c.position;
        const auto image = open.picture();
        EXPECT_COLOUR_NEAR (at (image, { 455, c.lowPointY }), paletteForIndex (0).secondary, 2) << c.position;
    }
}
