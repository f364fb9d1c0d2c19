#include "editor/FlatLook.h"

#include "editor/EditorFonts.h"
#include "editor/ValueBox.h"

namespace
{
constexpr float buttonCornerSize = 3.0f;
constexpr float buttonFontShare = 0.51f;
constexpr float largestButtonFont = 17.0f;
constexpr float frameTint = 0.045f;
// The value box ends at 24 and the track area starts at 28, which leaves a gap of 4 pixels between
// them.
constexpr int sliderBoxWidth = 94;
constexpr int sliderBoxHeight = 24;
constexpr int sliderTrackTop = 28;

// Every text the framework draws for us stays readable: at least the 4.5:1
// contrast that accessibility guidelines ask of normal text.
constexpr float readableContrast = 4.5f;

// Undoes the sRGB transfer curve for each channel, then weights the results by how bright the eye
// finds them. The weights add up to 1, so black gives 0 and white gives 1. Alpha is ignored, so
// the colour has to be opaque for the result to match what is seen.
float relativeLuminance (juce::Colour c)
{
    const auto linear = [] (juce::uint8 channel)
    {
        const auto v = (float)channel / 255.0f;
        return v <= 0.03928f ? v / 12.92f : std::pow ((v + 0.055f) / 1.055f, 2.4f);
    };
    return 0.2126f * linear (c.getRed()) + 0.7152f * linear (c.getGreen()) + 0.0722f * linear (c.getBlue());
}

// The faintest mix of ink into the background that still reads clearly.
juce::Colour dimmedInk (const Palette& palette)
{
    // Tries 50 percent ink first and adds 5 points per step. For black ink on white, half ink
    // reaches a contrast of about 4 and fails, while 55 percent reaches about 4.7 and is returned.
    // If no mix passes, the undiluted ink is the fallback.
    for (float share = 0.5f; share < 1.0f; share += 0.05f)
    {
        const auto colour = palette.background.interpolatedWith (palette.ink, share);
        if (contrastRatio (colour, palette.background) >= readableContrast)
            return colour;
    }
    return palette.ink;
}
} // namespace

float contrastRatio (juce::Colour a, juce::Colour b)
{
    const auto la = relativeLuminance (a);
    const auto lb = relativeLuminance (b);
    // Putting the lighter colour on top makes the argument order irrelevant. The 0.05 terms keep
    // the divisor above zero for black: white on black is 1.05 / 0.05 = 21.
    return (juce::jmax (la, lb) + 0.05f) / (juce::jmin (la, lb) + 0.05f);
}

bool isLinkButton (const juce::Component& button)
{
    // A button without the property counts as an ordinary one.
    return (bool)button.getProperties().getWithDefault ("link", false);
}

// disabledMenuText is computed from palette, so palette has to stay declared before it in the
// class. No colour IDs are set here; the framework's defaults hold until applyPalette is called.
FlatLook::FlatLook() : palette (paletteForIndex (0)), disabledMenuText (dimmedInk (palette)) {}

FlatLook::~FlatLook() = default;

void FlatLook::applyPalette (const Palette& newPalette)
{
    // The copy comes first because dimmedInk below reads the member, not the argument.
    palette = newPalette;
    const auto clear = juce::Colour (0x00000000);

    setColour (juce::PopupMenu::backgroundColourId, palette.background);
    setColour (juce::PopupMenu::textColourId, palette.ink);
    // A highlighted item swaps roles: background-coloured text on an accent bar. Selected text and
    // file rows below use the same pair.
    setColour (juce::PopupMenu::highlightedBackgroundColourId, palette.accent);
    setColour (juce::PopupMenu::highlightedTextColourId, palette.background);
    setColour (juce::TextEditor::backgroundColourId, palette.background);
    setColour (juce::TextEditor::textColourId, palette.ink);
    setColour (juce::TextEditor::highlightColourId, palette.accent);
    setColour (juce::Label::textColourId, palette.ink);
    setColour (juce::Slider::textBoxTextColourId, palette.ink);
    setColour (juce::Slider::textBoxOutlineColourId, clear);
    setColour (juce::Slider::textBoxBackgroundColourId, clear);
    // Tooltips are inverted, ink behind and background colour for the text, so they stand out from
    // the panel they cover.
    setColour (juce::TooltipWindow::backgroundColourId, palette.ink);
    setColour (juce::TooltipWindow::textColourId, palette.background);

    // The rest of what the framework draws from this look: menu headers,
    // selected and edited text, the caret, and the alert and file-browser
    // windows built from it. Left alone, these keep the framework's colours,
    // which are meant for a dark grey window (white headers on palette 2's
    // cream, for one).
    disabledMenuText = dimmedInk (palette);
    setColour (juce::PopupMenu::headerTextColourId, palette.ink);
    setColour (juce::TextEditor::highlightedTextColourId, palette.background);
    setColour (juce::TextEditor::outlineColourId, palette.muted);
    setColour (juce::TextEditor::focusedOutlineColourId, palette.accent);
    setColour (juce::CaretComponent::caretColourId, palette.ink);
    setColour (juce::Label::textWhenEditingColourId, palette.ink);
    setColour (juce::Label::backgroundWhenEditingColourId, palette.background);
    setColour (juce::Label::outlineWhenEditingColourId, palette.accent);
    setColour (juce::Slider::textBoxHighlightColourId, palette.accent);
    setColour (juce::TooltipWindow::outlineColourId, palette.ink);
    setColour (juce::AlertWindow::backgroundColourId, palette.background);
    setColour (juce::AlertWindow::textColourId, palette.ink);
    setColour (juce::AlertWindow::outlineColourId, palette.muted);
    setColour (juce::ListBox::backgroundColourId, palette.background);
    setColour (juce::ListBox::textColourId, palette.ink);
    setColour (juce::DirectoryContentsDisplayComponent::textColourId, palette.ink);
    setColour (juce::DirectoryContentsDisplayComponent::highlightColourId, palette.accent);
    setColour (juce::DirectoryContentsDisplayComponent::highlightedTextColourId, palette.background);
    setColour (juce::FileBrowserComponent::currentPathBoxBackgroundColourId, palette.background);
    setColour (juce::FileBrowserComponent::currentPathBoxTextColourId, palette.ink);
    setColour (juce::FileBrowserComponent::filenameBoxBackgroundColourId, palette.background);
    setColour (juce::FileBrowserComponent::filenameBoxTextColourId, palette.ink);
    setColour (juce::FileChooserDialogBox::titleTextColourId, palette.ink);
    setColour (juce::ComboBox::backgroundColourId, palette.background);
    setColour (juce::ComboBox::textColourId, palette.ink);
    setColour (juce::ComboBox::outlineColourId, palette.muted);
    setColour (juce::ComboBox::arrowColourId, palette.ink);
}

void FlatLook::drawButtonBackground (
    juce::Graphics& g, juce::Button& button, const juce::Colour&, bool highlighted, bool down)
{
    if (isLinkButton (button))
        return;

    const auto bounds = button.getLocalBounds().toFloat();
    // A 1 pixel outline reaches half a pixel to either side of its path, so an inset of 0.75 keeps
    // it inside the button. The width and height stop at 0 for buttons smaller than the inset.
    const juce::Rectangle<float> r (bounds.getX() + 0.75f,
                                    bounds.getY() + 0.75f,
                                    juce::jmax (0.0f, bounds.getWidth() - 1.5f),
                                    juce::jmax (0.0f, bounds.getHeight() - 1.5f));
    const bool on = button.getToggleState();

    juce::Colour fill;
    // The order sets the priority: a lit button keeps its solid accent fill even while it is
    // pressed or hovered over.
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
    // The text grows with the button up to a cap: a height of 24 gives 12.24, while 40 would give
    // 20.4 and is held at 17.
    return editorFont (juce::jmin (buttonFontShare * (float)buttonHeight, largestButtonFont));
}

void FlatLook::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool highlighted, bool)
{
    // A lit button is filled with the accent, so its text takes the background colour to stand out
    // from it.
    auto colour = button.getToggleState() ? palette.background : palette.ink;
    if (!button.isEnabled())
        colour = colour.withAlpha (0.3f);

    g.setColour (colour);
    g.setFont (getTextButtonFont (button, button.getHeight()));
    g.drawText (button.getButtonText(), button.getLocalBounds().reduced (4), juce::Justification::centred, true);

    if (highlighted && isLinkButton (button))
    {
        // The underline is drawn in the text colour still set on the graphics context, so a
        // disabled link gets a faint line too.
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
    // Sliders whose names start with "trigger" get no track rectangle from getSliderLayout, so
    // they end here and show just their value box.
    if (width <= 0 || height <= 0)
        return;

    const auto cy = (float)y + (float)height * 0.5f;
    // The name is compared exactly; JangleboltPanel sets it to the parameter's id.
    const auto bar = slider.getName() == "contact" ? palette.signal : palette.accent;

    g.setColour (palette.ink.withAlpha (0.19f));
    g.fillRect (juce::Rectangle<float> ((float)x, cy - 2.0f, (float)width, 4.0f));
    g.setColour (bar);
    // sliderPos is a pixel position in the same coordinates as x. With x = 0 and sliderPos = 120
    // the filled part runs from 0 to 120 and the thumb from 115 to 125. The jmax keeps the fill
    // from getting a negative width.
    g.fillRect (juce::Rectangle<float> ((float)x, cy - 2.0f, juce::jmax (0.0f, sliderPos - (float)x), 4.0f));
    g.fillRect (juce::Rectangle<float> (sliderPos - 5.0f, cy - 9.0f, 10.0f, 18.0f));
}

juce::Label* FlatLook::createSliderTextBox (juce::Slider& slider)
{
    // The framework's own box gives the colours; ours keeps an entry open
    // while the window is away (see ValueBox).
    const std::unique_ptr<juce::Label> frameworkBox (juce::LookAndFeel_V4::createSliderTextBox (slider));
    auto* label = new ValueBox();
    frameworkBox->copyAllExplicitColoursTo (*label);
    label->setFont (editorFont (17.0f, true));
    label->setJustificationType (juce::Justification::centredRight);

    // The framework gives the box's text editor the box's transparent
    // background with the alpha forced to 1 (an opaque black box) and its
    // transparent outline. While typing, the box shows the panel's own
    // background framed in the accent colour instead; ink text, the accent
    // selection, the caret and the focused outline come from applyPalette.
    label->setColour (juce::TextEditor::backgroundColourId, palette.background);
    label->setColour (juce::TextEditor::outlineColourId, palette.accent);

    // The typed text stays where the value stood, at the right of the box.
    label->onEditorShow = [label]
    {
        if (auto* editor = label->getCurrentTextEditor())
        {
            editor->setJustification (label->getJustificationType());
            editor->setBorder (label->getBorderSize());
        }
    };
    return label;
}

void FlatLook::drawPopupMenuItem (juce::Graphics& g,
                                  const juce::Rectangle<int>& area,
                                  bool isSeparator,
                                  bool isActive,
                                  bool isHighlighted,
                                  bool isTicked,
                                  bool hasSubMenu,
                                  const juce::String& text,
                                  const juce::String& shortcutKeyText,
                                  const juce::Drawable* icon,
                                  const juce::Colour* textColour)
{
    // The framework halves the alpha of an item that cannot be chosen, which
    // leaves it unreadable on most palettes; it gets its own dimmed colour.
    if (!isActive && !isSeparator && textColour == nullptr)
    {
        // The item is passed on as active to avoid the halved alpha, and as not highlighted so
        // that it does not look selectable. An item with a text colour of its own skips this
        // branch.
        juce::LookAndFeel_V4::drawPopupMenuItem (
            g, area, false, true, false, isTicked, hasSubMenu, text, shortcutKeyText, icon, &disabledMenuText);
        return;
    }

    juce::LookAndFeel_V4::drawPopupMenuItem (
        g, area, isSeparator, isActive, isHighlighted, isTicked, hasSubMenu, text, shortcutKeyText, icon, textColour);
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

    // A slider of 270 by 58 gets its box at x = 176 and its track from y = 28, 30 pixels high. The
    // free strip left of the box is where JangleboltPanel puts the name label, so the two widths
    // of 94 have to change together.
    layout.textBoxBounds = { juce::jmax (0, w - sliderBoxWidth), 0, sliderBoxWidth, sliderBoxHeight };
    layout.sliderBounds = { 0, sliderTrackTop, w, juce::jmax (0, h - sliderTrackTop) };
    return layout;
}
