#pragma once

#include "editor/Palette.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The editor's flat, outlined style, drawn entirely from one palette.
    A button with the component property "link" = true is drawn as a text link. */
class FlatLook final : public juce::LookAndFeel_V4
{
public:
    FlatLook();
    ~FlatLook() override;

    /** Stores the palette and sets every colour ID the framework's menus, text
        editors, labels, slider boxes and tooltips read. Owners send the
        look-and-feel change to their components afterwards. */
    void applyPalette (const Palette& newPalette);
    const Palette& getPalette() const noexcept { return palette; }

    void
    drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour&, bool highlighted, bool down) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool highlighted, bool down) override;

    void drawLinearSlider (juce::Graphics&,
                           int x,
                           int y,
                           int width,
                           int height,
                           float sliderPos,
                           float minSliderPos,
                           float maxSliderPos,
                           juce::Slider::SliderStyle,
                           juce::Slider&) override;
    juce::Label* createSliderTextBox (juce::Slider&) override;
    juce::Slider::SliderLayout getSliderLayout (juce::Slider&) override;

    void drawPopupMenuItem (juce::Graphics&,
                            const juce::Rectangle<int>& area,
                            bool isSeparator,
                            bool isActive,
                            bool isHighlighted,
                            bool isTicked,
                            bool hasSubMenu,
                            const juce::String& text,
                            const juce::String& shortcutKeyText,
                            const juce::Drawable* icon,
                            const juce::Colour* textColour) override;

    /** The text of a menu item that cannot be chosen: dimmer than `ink`, yet
        still readable on the menu's background. */
    juce::Colour getDisabledMenuTextColour() const noexcept { return disabledMenuText; }

    /** The keyboard-focus ring: the palette's accent, which every palette
        keeps at 3:1 or more against its background. */
    juce::Colour getFocusRingColour() const noexcept { return palette.accent; }

private:
    Palette palette;
    juce::Colour disabledMenuText;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FlatLook)
};

/** The contrast ratio of two opaque colours, from 1 (the same) to 21
    (black on white), by the relative luminance of the sRGB channels. */
float contrastRatio (juce::Colour a, juce::Colour b);

/** True when the button carries the "link" property. */
bool isLinkButton (const juce::Component& button);
