/*
 * Shows the about card over a dimmed editor and asks its owner to close it through one callback;
 * nothing here hides the overlay itself. The constructor lays out the child buttons and turns the
 * logo into a mask once, while setPalette rebuilds everything that has colours baked in and must
 * run before the first paint. Painting then draws from that prepared state, back to front.
 * Positions are fixed coordinates, so text, dividers and child bounds have to be moved together.
 */
#include "editor/AboutOverlay.h"

#include "editor/AboutTexts.h"
#include "editor/EditorFonts.h"
#include "editor/TipCodeRows.h"

#include <BinaryData.h>

#include <cmath>

namespace
{
using juce::Justification;
using juce::Rectangle;

// Leaves a margin of 65 on both sides of a 1200 wide editor. Also the hit area that mouseDown
// treats as inert.
const Rectangle<int> card{ 65, 52, 1070, 696 };
constexpr float cardCornerSize = 16.0f;
constexpr float dimmingAlpha = 0.55f;

// Brightness rules of the logo mask and of the light palettes.
constexpr float logoInkBelow = 0.5f;
constexpr float logoGroundAbove = 0.96f;
constexpr float lightBackgroundAbove = 0.65f;

const Rectangle<int> logoArea{ 100, 183, 250, 349 };
const Rectangle<float> bodyArea{ 410.0f, 230.0f, 685.0f, 365.0f };
// Must equal the width of bodyArea: lines are wrapped to this width when the layout is made and
// drawn into that rectangle later.
constexpr float bodyWidth = 685.0f;

// Whole units per cell, so neighbouring cells meet without gaps or overlap.
constexpr int codeCellSize = 3;
const juce::Point<int> codeOrigin{ 875, 620 };

bool isLight (juce::Colour background)
{
    return background.getPerceivedBrightness() > lightBackgroundAbove;
}

// The final true shortens text that is too wide with an ellipsis.
void text (juce::Graphics& g, const juce::String& s, Rectangle<int> area, Justification justification)
{
    g.drawText (s, area, justification, true);
}
} // namespace

//==============================================================================
AboutOverlay::AboutOverlay (std::function<void()> onCloseRequested)
    : palette (paletteForIndex (0)), tipLink (aboutTexts::tipLinkText, juce::URL (aboutTexts::supportAddress)),
      onClose (std::move (onCloseRequested))
{
    setName ("about-overlay");
    setLookAndFeel (&flatLook);
    // Escape reaches keyPressed only while the overlay or one of its children has the focus. The
    // focus container keeps tabbing among the overlay's own children.
    setWantsKeyboardFocus (true);
    setFocusContainerType (FocusContainerType::keyboardFocusContainer);

    // Data that cannot be decoded gives an invalid image, from which makeLogoMask returns an empty
    // one, and paint then leaves the logo out.
    logoImage = makeLogoMask (
        juce::ImageFileFormat::loadFrom (BinaryData::PellmoorLogo_jpg, (size_t)BinaryData::PellmoorLogo_jpgSize));

    closeButton.setName ("about-close");
    crossButton.setName ("about-x");
    tipLink.setName ("venmo-link");
    closeButton.onClick = [this]
    {
        if (onClose)
            onClose();
    };
    crossButton.onClick = [this]
    {
        if (onClose)
            onClose();
    };

    closeButton.setBounds (1003, 690, 105, 35);
    crossButton.setBounds (1074, 69, 34, 30);
    tipLink.setBounds (410, 670, 190, 24);

    // The false keeps the font at 16 instead of fitting it to the height of the button.
    tipLink.setFont (editorFont (16.0f).withStyle (juce::Font::underlined), false, Justification::centredLeft);
    closeButton.setTooltip (aboutTexts::closeTooltip);
    crossButton.setTooltip (aboutTexts::closeTooltip);
    tipLink.setTooltip (aboutTexts::supportAddress);

    addAndMakeVisible (closeButton);
    addAndMakeVisible (crossButton);
    addAndMakeVisible (tipLink);

    // The initialiser list only stored the palette; this call makes the body layout and colours
    // the look and the link.
    setPalette (paletteForIndex (0));
}

AboutOverlay::~AboutOverlay()
{
    // The look is a member and is destroyed before the Component base, so the component must let
    // go of it first.
    setLookAndFeel (nullptr);
}

// Works in two passes: the first finds the bounding box of the dark pixels, the second copies that
// box as opacity. The logo can then be painted in the ink colour of whichever palette is shown.
juce::Image AboutOverlay::makeLogoMask (const juce::Image& source)
{
    if (!source.isValid())
        return {};

    const juce::Image::BitmapData pixels (source, juce::Image::BitmapData::readOnly);
    // The box starts inside out, so the first ink pixel sets all four edges. If there is none,
    // right stays 0 and the check below rejects the image.
    int left = source.getWidth(), top = source.getHeight(), right = 0, bottom = 0;
    for (int y = 0; y < source.getHeight(); ++y)
        for (int x = 0; x < source.getWidth(); ++x)
            if (pixels.getPixelColour (x, y).getBrightness() < logoInkBelow)
            {
                left = juce::jmin (left, x);
                right = juce::jmax (right, x);
                top = juce::jmin (top, y);
                bottom = juce::jmax (bottom, y);
            }

    // Both edges are inclusive, so ink only one pixel wide or high is rejected as well.
    if (right <= left || bottom <= top)
        return {};

    // Inclusive edges need the extra one: left 10 and right 19 make 10 columns. The mask starts
    // out transparent.
    juce::Image mask (juce::Image::ARGB, right - left + 1, bottom - top + 1, true);
    juce::Image::BitmapData maskPixels (mask, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < mask.getHeight(); ++y)
        for (int x = 0; x < mask.getWidth(); ++x)
        {
            // Darker means more opaque; the ground itself drops out entirely.
            const auto brightness = pixels.getPixelColour (left + x, top + y).getBrightness();
            // Brightness 0.2 gives alpha 0.8 and 0.9 gives 0.1, which keeps soft edges, while 0.97
            // gives 0.
            const auto alpha = brightness > logoGroundAbove ? 0.0f : 1.0f - brightness;
            maskPixels.setPixelColour (x, y, juce::Colours::white.withAlpha (alpha));
        }
    return mask;
}

// The number of rows sets both sides, so each row must hold as many cells as there are rows or the
// cells would not match the ground. A code of 29 rows would cover 87 by 87.
juce::Rectangle<int> AboutOverlay::codeArea()
{
    const auto cells = (int)std::size (aboutTexts::tipCodeRows);
    return { codeOrigin.x, codeOrigin.y, cells * codeCellSize, cells * codeCellSize };
}

// Has to be called for every palette change, because the text layout keeps the ink colour it was
// made with.
void AboutOverlay::setPalette (const Palette& newPalette)
{
    palette = newPalette;
    flatLook.applyPalette (palette);
    tipLink.setColour (juce::HyperlinkButton::textColourId,
                       isLight (palette.background) ? palette.ink : palette.signal);

    juce::String body;
    // The separator goes in front of every paragraph but the first, so the text neither starts nor
    // ends with blank lines.
    for (const auto* paragraph : aboutTexts::bodyParagraphs)
        body << (body.isEmpty() ? "" : "\n\n") << paragraph;

    juce::AttributedString attributed;
    attributed.append (body, editorFont (20.0f), palette.ink);
    attributed.setJustification (Justification::left);
    attributed.setWordWrap (juce::AttributedString::byWord);
    attributed.setLineSpacing (4.0f);
    bodyLayout.createLayout (attributed, bodyWidth);

    // Lets the child components pick up the new colours of the look they inherit.
    sendLookAndFeelChange();
    repaint();
}

//==============================================================================
bool AboutOverlay::keyPressed (const juce::KeyPress& key)
{
    // Other keys are reported as unhandled so that they can pass on to the parent; Escape counts
    // as handled even when no callback is set.
    if (key != juce::KeyPress::escapeKey)
        return false;
    if (onClose)
        onClose();
    return true;
}

// Clicks on the buttons and the link go to those children. The test uses the plain rectangle, so
// the small areas outside the rounded corners count as card.
void AboutOverlay::mouseDown (const juce::MouseEvent& e)
{
    // The card itself is inert; the dimmed surround closes.
    if (!card.contains (e.position.roundToInt()) && onClose)
        onClose();
}

void AboutOverlay::paint (juce::Graphics& g)
{
    const auto light = isLight (palette.background);
    // Secondary text: on a light background the ink moved a quarter of the way to the background,
    // on a dark one the accent colour.
    const auto soft = light ? palette.ink.interpolatedWith (palette.background, 0.25f) : palette.accent;

    // Goes first and covers the whole component, so the card drawn next stays at full strength.
    g.fillAll (juce::Colours::black.withAlpha (dimmingAlpha));

    g.setColour (palette.background);
    g.fillRoundedRectangle (card.toFloat(), cardCornerSize);
    g.setColour (palette.accent);
    g.drawRoundedRectangle (card.toFloat(), cardCornerSize, 2.0f);

    g.setColour (palette.ink);
    g.setFont (editorFont (25.0f, true));
    text (g, aboutTexts::title, { 92, 68, 500, 37 }, Justification::centredLeft);

    g.setColour (palette.muted);
    g.drawLine (92.0f, 120.0f, 1108.0f, 120.0f, 1.0f);
    g.drawLine (385.0f, 145.0f, 385.0f, 718.0f, 1.0f);

    if (logoImage.isValid())
    {
        // The final true of drawImage uses just the alpha of the mask and fills it with the
        // current colour, so the ink has to be set here.
        g.setColour (palette.ink);
        g.drawImage (logoImage, logoArea.toFloat(), juce::RectanglePlacement::centred, true);
    }

    g.setColour (palette.ink);
    g.setFont (editorFont (17.0f));
    text (g, aboutTexts::version, { 100, 573, 250, 30 }, Justification::centred);
    g.setFont (editorFont (42.0f, true));
    text (g, aboutTexts::productWord, { 410, 134, 400, 48 }, Justification::centredLeft);

    // 85 points one unit apart, from x 697 to 781, swinging between y 150 and 170. 84 steps of
    // 0.11 radians make about one and a half waves.
    juce::Path wave;
    for (int i = 0; i <= 84; ++i)
    {
        const juce::Point<float> point{ 697.0f + (float)i, 160.0f + 10.0f * std::sin (0.11f * (float)i) };
        if (i == 0)
            wave.startNewSubPath (point);
        else
            wave.lineTo (point);
    }
    g.setColour (palette.signal);
    g.strokePath (wave, juce::PathStrokeType (3.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));

    g.setColour (soft);
    g.setFont (editorFont (17.0f));
    text (g, aboutTexts::tagline, { 410, 187, 685, 27 }, Justification::centredLeft);

    // The layout brings its own colours and fonts, so those set on g do not affect it.
    bodyLayout.draw (g, bodyArea);

    g.setColour (palette.muted);
    g.drawLine (410.0f, 610.0f, 1108.0f, 610.0f, 1.0f);

    g.setColour (palette.ink);
    g.setFont (editorFont (15.0f));
    text (g, aboutTexts::supportLine1, { 410, 625, 470, 24 }, Justification::centredLeft);
    text (g, aboutTexts::supportLine2, { 410, 645, 470, 22 }, Justification::centredLeft);

    g.setColour (soft);
    g.setFont (editorFont (13.0f));
    text (g, aboutTexts::handle, { 410, 699, 350, 22 }, Justification::centredLeft);

    paintCode (g);

    g.setColour (soft);
    g.setFont (editorFont (12.0f));
    text (g, aboutTexts::closeHint, { 1003, 667, 105, 21 }, Justification::centred);
}

// The brighter of background and ink becomes the ground and the other the modules, so a dark
// palette does not invert the code.
void AboutOverlay::paintCode (juce::Graphics& g) const
{
    // Scanners want dark modules on a light ground, whichever palette is shown.
    const auto backgroundIsLighter = palette.background.getPerceivedBrightness() > palette.ink.getPerceivedBrightness();
    const auto lightColour = backgroundIsLighter ? palette.background : palette.ink;
    const auto darkColour = backgroundIsLighter ? palette.ink : palette.background;

    g.setColour (lightColour);
    // The ground is filled first, since only the dark cells are drawn after it.
    g.fillRect (codeArea());

    g.setColour (darkColour);
    int row = 0;
    for (const auto* cells : aboutTexts::tipCodeRows)
    {
        // Each row is a string ended by its zero character, and anything but '1' leaves the ground
        // visible. Column 2 of row 1 fills a 3 by 3 square at 881, 623.
        for (int column = 0; cells[column] != 0; ++column)
            if (cells[column] == '1')
                g.fillRect (codeOrigin.x + codeCellSize * column,
                            codeOrigin.y + codeCellSize * row,
                            codeCellSize,
                            codeCellSize);
        ++row;
    }
}
