#include "editor/FlatLook.h"

#include "editor/EditorFonts.h"

namespace
{
constexpr float buttonCornerSize = 3.0f;
constexpr float buttonFontShare = 0.51f;
constexpr float largestButtonFont = 17.0f;
constexpr float frameTint = 0.045f;
constexpr int sliderBoxWidth = 94;
constexpr int sliderBoxHeight = 24;
constexpr int sliderTrackTop = 28;
} // namespace

bool isLinkButton (const juce::Component& button)
{
    return (bool)button.getProperties().getWithDefault ("link", false);
}

FlatLook::FlatLook() : palette (paletteForIndex (0)) {}

FlatLook::~FlatLook() = default;

void FlatLook::applyPalette (const Palette& newPalette)
{
    palette = newPalette;
    const auto clear = juce::Colour (0x00000000);

    setColour (juce::PopupMenu::backgroundColourId, palette.background);
    setColour (juce::PopupMenu::textColourId, palette.ink);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, palette.accent);
    setColour (juce::PopupMenu::highlightedTextColourId, palette.background);
    setColour (juce::TextEditor::backgroundColourId, palette.background);
    setColour (juce::TextEditor::textColourId, palette.ink);
    setColour (juce::TextEditor::highlightColourId, palette.accent);
    setColour (juce::Label::textColourId, palette.ink);
    setColour (juce::Slider::textBoxTextColourId, palette.ink);
    setColour (juce::Slider::textBoxOutlineColourId, clear);
    setColour (juce::Slider::textBoxBackgroundColourId, clear);
    setColour (juce::TooltipWindow::backgroundColourId, palette.ink);
    setColour (juce::TooltipWindow::textColourId, palette.background);
}

void FlatLook::drawButtonBackground (
    juce::Graphics& g, juce::Button& button, const juce::Colour&, bool highlighted, bool down)
{
    if (isLinkButton (button))
        return;

    const auto bounds = button.getLocalBounds().toFloat();
    const juce::Rectangle<float> r (bounds.getX() + 0.75f,
                                    bounds.getY() + 0.75f,
                                    juce::jmax (0.0f, bounds.getWidth() - 1.5f),
                                    juce::jmax (0.0f, bounds.getHeight() - 1.5f));
    const bool on = button.getToggleState();

    juce::Colour fill;
    if (on)
        fill = palette.accent;
    else if (down)
        fill = palette.accent.withAlpha (0.2f);
    else if (highlighted)
        fill = palette.ink.withAlpha (0.1f);
    else
        fill = palette.background.interpolatedWith (palette.ink, frameTint);

    g.setColour (fill);
    g.fillRoundedRectangle (r, buttonCornerSize);
    g.setColour (on ? palette.accent : palette.muted.withAlpha (0.65f));
    g.drawRoundedRectangle (r, buttonCornerSize, 1.0f);
}

juce::Font FlatLook::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    return editorFont (juce::jmin (buttonFontShare * (float)buttonHeight, largestButtonFont));
}

void FlatLook::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool highlighted, bool)
{
    auto colour = button.getToggleState() ? palette.background : palette.ink;
    if (!button.isEnabled())
        colour = colour.withAlpha (0.3f);

    g.setColour (colour);
    g.setFont (getTextButtonFont (button, button.getHeight()));
    g.drawText (button.getButtonText(), button.getLocalBounds().reduced (4), juce::Justification::centred, true);

    if (highlighted && isLinkButton (button))
    {
        const auto underlineY = (float)button.getHeight() - 4.0f;
        g.drawLine (5.0f, underlineY, (float)button.getWidth() - 5.0f, underlineY, 1.0f);
    }
}

void FlatLook::drawLinearSlider (juce::Graphics& g,
                                 int x,
                                 int y,
                                 int width,
                                 int height,
                                 float sliderPos,
                                 float,
                                 float,
                                 juce::Slider::SliderStyle,
                                 juce::Slider& slider)
{
    if (width <= 0 || height <= 0)
        return;

    const auto cy = (float)y + (float)height * 0.5f;
    const auto bar = slider.getName() == "contact" ? palette.signal : palette.accent;

    g.setColour (palette.ink.withAlpha (0.19f));
    g.fillRect (juce::Rectangle<float> ((float)x, cy - 2.0f, (float)width, 4.0f));
    g.setColour (bar);
    g.fillRect (juce::Rectangle<float> ((float)x, cy - 2.0f, juce::jmax (0.0f, sliderPos - (float)x), 4.0f));
    g.fillRect (juce::Rectangle<float> (sliderPos - 5.0f, cy - 9.0f, 10.0f, 18.0f));
}

juce::Label* FlatLook::createSliderTextBox (juce::Slider& slider)
{
    auto* label = juce::LookAndFeel_V4::createSliderTextBox (slider);
    label->setFont (editorFont (17.0f, true));
    label->setJustificationType (juce::Justification::centredRight);
    return label;
}

juce::Slider::SliderLayout FlatLook::getSliderLayout (juce::Slider& slider)
{
    const int w = slider.getWidth();
    const int h = slider.getHeight();
    juce::Slider::SliderLayout layout;

    // The trigger edges are dragged on their own track: their sliders are value boxes only.
    if (slider.getName().startsWith ("trigger"))
    {
        layout.textBoxBounds = { 0, 0, w, h };
        return layout;
    }

    layout.textBoxBounds = { juce::jmax (0, w - sliderBoxWidth), 0, sliderBoxWidth, sliderBoxHeight };
    layout.sliderBounds = { 0, sliderTrackTop, w, juce::jmax (0, h - sliderTrackTop) };
    return layout;
}
