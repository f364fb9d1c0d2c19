// The About overlay as a user meets it: rendered over the panel, its code
// scanned by a real decoder, and closed in every way it offers.

#include "EditorTestSupport.h"

#include "editor/AboutTexts.h"
#include "editor/Palette.h"

using editortest::control;
using editortest::mouseEventAt;
using editortest::OpenEditor;

namespace
{
/** What zbarimg reads from a picture, or an empty string. */
juce::String decodeWithZbar (const juce::Image& picture)
{
    // The file is deleted when this object goes out of scope, so the decoder has to finish before
    // the function returns.
    juce::TemporaryFile png (".png");
    {
        // The inner scope destroys the stream before zbarimg starts, so the whole PNG is on disk
        // when the decoder opens it.
        juce::FileOutputStream out (png.getFile());
        juce::PNGImageFormat format;
        EXPECT_TRUE (out.openedOk() && format.writeImageToStream (picture, out));
    }
    juce::ChildProcess zbar;
    // With --raw only the decoded text is printed, without the symbol type in front, and -q drops
    // the statistics. Passing an array keeps a path with spaces in one piece.
    if (!zbar.start (juce::StringArray{ "zbarimg", "-q", "--raw", png.getFile().getFullPathName() },
                     juce::ChildProcess::wantStdOut))
    {
        ADD_FAILURE() << "zbarimg did not start (scripts/setup installs zbar-tools)";
        return {};
    }
    // Reading comes before waiting: it drains the pipe, so the process cannot stall on a full one.
    // The trim below removes the line break that follows the text.
    const auto output = zbar.readAllProcessOutput();
    zbar.waitForProcessToFinish (20000);
    return output.trim();
}

struct AboutOverlayShown : ::testing::Test
{
    OpenEditor open;
    // Bound from open, so it must stay declared after it.
    JangleboltPanel& panel = open.panel();

    // May be called again after a close; the tests do so and go on using the first reference.
    AboutOverlay& show()
    {
        panel.showAboutOverlay();
        auto* overlay = panel.getAboutOverlay();
        EXPECT_NE (overlay, nullptr);
        return *overlay;
    }
};
struct AboutOverlayPalettes : AboutOverlayShown, ::testing::WithParamInterface<int>
{
};
} // namespace

TEST_P (AboutOverlayPalettes, CodeReadsDarkOnLightAndScansToTheSupportAddress)
{
    // The palette lives in the processor. The tick carries it to the panel, so it runs before the
    // overlay is shown.
    open.processor.palette = GetParam();
    panel.runRefreshTick();
    auto& overlay = show();
    ASSERT_TRUE (overlay.isVisible());
    const auto palette = paletteForIndex (GetParam());
    EXPECT_EQ (overlay.getPalette().background, palette.background);

    const auto picture = open.picture();
    const auto code = AboutOverlay::codeArea();
    // At 3 pixels a cell, 111 pixels are 37 cells: 4 quiet cells on each side and 29 for the code
    // itself.
    ASSERT_EQ (code, juce::Rectangle<int> (875, 620, 111, 111));

    // A dark palette has ink lighter than its background, so the two swap roles there; scanners
    // expect dark cells on a light ground.
    const auto backgroundLighter = palette.background.getPerceivedBrightness() > palette.ink.getPerceivedBrightness();
    const auto light = backgroundLighter ? palette.background : palette.ink;
    const auto dark = backgroundLighter ? palette.ink : palette.background;
    // The quiet zone's corner, and the centre of the top-left finder pattern (cells 4..10).
    EXPECT_COLOUR_NEAR (picture.getPixelAt (code.getX() + 1, code.getY() + 1), light, 2);
    // Cell 7 is the middle of cells 4 to 10, and the extra 1 picks the middle of its three pixels:
    // 7 * 3 + 1 = 22, so the pixel read is (897, 642).
    EXPECT_COLOUR_NEAR (picture.getPixelAt (code.getX() + 7 * 3 + 1, code.getY() + 7 * 3 + 1), dark, 2);
    EXPECT_GT (light.getPerceivedBrightness(), dark.getPerceivedBrightness());

    // The crop keeps 6 pixels of the card around the code, 123 by 123 in all, and leaves out the
    // rest of the panel.
    EXPECT_EQ (decodeWithZbar (picture.getClippedImage (code.expanded (6))), aboutTexts::supportAddress);

    // The logo is an alpha mask tinted in the palette's ink.
    ASSERT_TRUE (overlay.getLogoImage().isValid());
    EXPECT_TRUE (overlay.getLogoImage().hasAlphaChannel());
}

// A dark palette and the light one.
INSTANTIATE_TEST_SUITE_P (DarkAndLight,
                          AboutOverlayPalettes,
                          ::testing::Values (0, 2),
                          [] (const ::testing::TestParamInfo<int>& testInfo) { return "Palette" + std::to_string (testInfo.param); });

TEST_F (AboutOverlayShown, ClicksOutsideTheCardAndEscapeClose)
{
    auto& overlay = show();
    // The first and last points lie just inside opposite corners of the card.
    const juce::Point<float> inside[]{ { 65, 52 }, { 600, 400 }, { 1134, 747 } };
    for (auto at : inside)
    {
        overlay.mouseDown (mouseEventAt (overlay, at));
        EXPECT_TRUE (overlay.isVisible()) << at.toString();
    }

    // One pixel beyond the left, right, top and bottom edge in turn. The other coordinate stays
    // well within the card, so each point tests a single edge.
    const juce::Point<float> outside[]{ { 64, 300 }, { 1135, 300 }, { 600, 51 }, { 600, 748 } };
    for (auto at : outside)
    {
        // The previous click closed the overlay, so it is opened afresh for each point.
        show();
        overlay.mouseDown (mouseEventAt (overlay, at));
        EXPECT_FALSE (overlay.isVisible()) << at.toString();
    }

    show();
    // An unhandled key returns false, which lets it travel on to the parent component.
    EXPECT_FALSE (overlay.keyPressed (juce::KeyPress ('a')));
    EXPECT_TRUE (overlay.isVisible());
    EXPECT_TRUE (overlay.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (overlay.isVisible());

    for (const char* name : { "about-close", "about-x" })
    {
        show();
        juce::Button* button = nullptr;
        for (auto* child : overlay.getChildren())
            if (child->getName() == name)
                button = dynamic_cast<juce::Button*> (child);
        ASSERT_NE (button, nullptr) << name;
        // Calling the handler directly gives the answer at once, with no message loop.
        button->onClick();
        EXPECT_FALSE (overlay.isVisible()) << name;
    }

    // Escape in the panel hides it too, and it is reused, not rebuilt.
    show();
    EXPECT_TRUE (panel.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (overlay.isVisible());
    // The same address shows that the panel kept the overlay while it was hidden.
    EXPECT_EQ (&show(), &overlay);
}

TEST_F (AboutOverlayShown, FollowsAPaletteChangeWhileOpen)
{
    auto& overlay = show();
    open.processor.palette = 2;
    panel.runRefreshTick();
    EXPECT_EQ (overlay.getPalette().background, paletteForIndex (2).background);
    // The stored palette alone would not prove a repaint, so a pixel of bare card is read as well.
    const auto card = open.picture().getPixelAt (200, 650);
    EXPECT_COLOUR_NEAR (card, paletteForIndex (2).background, 2);
}

TEST (AboutOverlayLogo, AllLightPictureGivesNoLogo)
{
    juce::Image light (juce::Image::RGB, 40, 30, false);
    light.clear (light.getBounds(), juce::Colour (0xffeeeeee));
    // No pixel is dark enough to count as artwork, so there is no box to crop to and the result is
    // an invalid image.
    EXPECT_FALSE (AboutOverlay::makeLogoMask (light).isValid());

    // Dark artwork is cropped to its box and turned into alpha.
    light.setPixelAt (10, 5, juce::Colours::black);
    light.setPixelAt (20, 25, juce::Colour (0xff404040));
    const auto mask = AboutOverlay::makeLogoMask (light);
    ASSERT_TRUE (mask.isValid());
    // The box spans both dark pixels inclusively: 20 - 10 + 1 = 11 wide and 25 - 5 + 1 = 21 high.
    EXPECT_EQ (mask.getBounds(), juce::Rectangle<int> (0, 0, 11, 21));
    EXPECT_NEAR (mask.getPixelAt (0, 0).getFloatAlpha(), 1.0f, 0.01f);
    // Alpha is one minus brightness, so 0x40 gives about 0.75. Mask pixel (10, 20) is source pixel
    // (20, 25), since the box starts at (10, 5).
    EXPECT_NEAR (mask.getPixelAt (10, 20).getFloatAlpha(), 1.0f - 0x40 / 255.0f, 0.01f);
    EXPECT_NEAR (mask.getPixelAt (5, 5).getFloatAlpha(), 1.0f - 0xee / 255.0f, 0.01f) << "light but not ground";
}
