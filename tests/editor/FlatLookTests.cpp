/*
 * Checks fonts, button painting, slider layout and colour ids by asking a FlatLook directly or by
 * reading pixels from an off-screen snapshot. drawButton lends the look to a button for a single
 * picture, whose pixels are then compared with palette colours. A palette has to be applied before
 * colours are looked up or drawn. paletteForIndex supplies the expected colours, and the last test
 * pins its own behaviour.
 */
#include "editor/FlatLook.h"

#include <gtest/gtest.h>

namespace
{
juce::Image drawButton (juce::TextButton& button, FlatLook& look)
{
    button.setLookAndFeel (&look);
    // At scale 1 one image pixel is one component unit, so the tests can pick pixels in button
    // coordinates.
    auto image = button.createComponentSnapshot (button.getLocalBounds(), true, 1.0f);
    // A JUCE component does not own its look, so the look is detached before the test can destroy
    // it.
    button.setLookAndFeel (nullptr);
    return image;
}
} // namespace

TEST (FlatLook, ButtonFontGrowsWithHeightUpTo17Pixels)
{
    FlatLook look;
    juce::TextButton button;
    // The font is 0.51 of the height until the cap: 20 gives 10.2 and 26 gives 13.26, while 34
    // would give 17.34 and is held at 17.
    for (auto [height, fontHeight] : { std::pair{ 20, 10.2f }, { 26, 13.26f }, { 34, 17.0f }, { 60, 17.0f } })
        EXPECT_NEAR (look.getTextButtonFont (button, height).getHeight(), fontHeight, 1e-4f) << height;
}

TEST (FlatLook, LinkButtonsHaveNoFillAndToggledButtonsAreAccentBlocks)
{
    FlatLook look;
    look.applyPalette (paletteForIndex (2));
    const auto palette = paletteForIndex (2);

    juce::TextButton link ("about");
    link.setBounds (0, 0, 58, 26);
    link.getProperties().set ("link", true);
    const auto linkImage = drawButton (link, look);
    EXPECT_EQ (linkImage.getPixelAt (2, 2).getAlpha(), 0) << "nothing drawn behind a link";

    juce::TextButton toggled ("A");
    toggled.setBounds (0, 0, 35, 32);
    toggled.setToggleState (true, juce::dontSendNotification);
    // Disabled as well as toggled: the exact comparison below fails if the accent fill is dimmed.
    toggled.setEnabled (false);
    const auto toggledImage = drawButton (toggled, look);
    EXPECT_EQ (toggledImage.getPixelAt (4, 4), palette.accent);
}

TEST (FlatLook, SliderLayoutKeepsTheValueBoxAtTheTopRight)
{
    FlatLook look;
    struct Case
    {
        const char* name;
        int width;
        juce::Rectangle<int> box, track;
    };
    // At width 260 the 94 wide box starts at 260 - 94 = 166. At width 80 that would be -14, so it
    // stays at 0 and keeps its full width. The track takes the rows from 28 to 58, except for
    // triggerLow, where the box fills the slider and the track is empty.
    for (const auto& c : { Case{ "tone", 260, { 166, 0, 94, 24 }, { 0, 28, 260, 30 } },
                           Case{ "tone", 80, { 0, 0, 94, 24 }, { 0, 28, 80, 30 } },
                           Case{ "triggerLow", 110, { 0, 0, 110, 58 }, {} } })
    {
        juce::Slider slider;
        slider.setName (c.name);
        slider.setSize (c.width, 58);
        const auto layout = look.getSliderLayout (slider);
        EXPECT_EQ (layout.textBoxBounds, c.box) << c.name << " " << c.width;
        EXPECT_EQ (layout.sliderBounds, c.track) << c.name << " " << c.width;
    }
}

TEST (FlatLook, PaletteSetsTheFrameworkColoursInverseForTooltips)
{
    FlatLook look;
    const auto palette = paletteForIndex (4);
    look.applyPalette (palette);
    EXPECT_EQ (look.findColour (juce::TooltipWindow::backgroundColourId), palette.ink);
    EXPECT_EQ (look.findColour (juce::TooltipWindow::textColourId), palette.background);
    EXPECT_EQ (look.findColour (juce::PopupMenu::highlightedBackgroundColourId), palette.accent);
    EXPECT_EQ (look.findColour (juce::Slider::textBoxOutlineColourId), juce::Colour (0x00000000));
    EXPECT_EQ (look.findColour (juce::Label::textColourId), palette.ink);
}

TEST (Palettes, OutOfRangeIndicesFallBackToTheDefault)
{
    EXPECT_EQ (paletteForIndex (7).background, paletteForIndex (0).background);
    EXPECT_EQ (paletteForIndex (-1).background, paletteForIndex (0).background);
    // Literal colours catch a reordered or edited palette table, which the two comparisons above
    // would not notice.
    EXPECT_EQ (paletteForIndex (2).background, juce::Colour (0xfff2e8d5));
    EXPECT_EQ (paletteForIndex (5).muted, juce::Colour (0xff868994));
}
