#pragma once

#include "editor/FlatLook.h"
#include "editor/Palette.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The About card over the dimmed panel: name, version, the maker's logo
    tinted in the palette's ink, a description, and a support link with a
    scannable code. Closed by Escape, either close button or a click outside
    the card; the owner decides what closing means. */
class AboutOverlay final : public juce::Component
{
public:
    explicit AboutOverlay (std::function<void()> onCloseRequested);
    ~AboutOverlay() override;

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;

    /** Recolours the card, the logo, the body text and the link. */
    void setPalette (const Palette& newPalette);

    const Palette& getPalette() const noexcept { return palette; }
    const juce::Image& getLogoImage() const noexcept { return logoImage; }

    /** The logo as an alpha mask cropped to its artwork: dark pixels of `source`
        become opaque, its light ground transparent. Null when there is no artwork. */
    static juce::Image makeLogoMask (const juce::Image& source);

    /** The rectangle of the scannable code, in overlay coordinates. */
    static juce::Rectangle<int> codeArea();

private:
    void paintCode (juce::Graphics&) const;

    Palette palette;
    FlatLook flatLook;
    juce::Image logoImage;
    juce::TextButton closeButton{ "Close" };
    juce::TextButton crossButton{ "X" };
    juce::HyperlinkButton tipLink;
    juce::TextLayout bodyLayout;
    std::function<void()> onClose;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AboutOverlay)
};
