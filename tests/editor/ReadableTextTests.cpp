// Every text the framework draws from the panel's look — menus, tooltips,
// value boxes while typing, alert and file-browser windows built from it —
// is readable in every palette: at least 4.5:1 against what it is drawn on.

#include "EditorTestSupport.h"

#include "editor/FlatLook.h"

using editortest::OpenEditor;

namespace
{
struct TextPair
{
    const char* what;
    juce::Colour text;
    juce::Colour background;
};

std::vector<TextPair> textPairs (FlatLook& look, const Palette& palette)
{
    using namespace juce;
    const auto c = [&look] (int id) { return look.findColour (id); };

    // What a slider's value box uses while its text is being typed; the box
    // sits in its slider, which takes the look, as on the panel.
    Slider slider;
    slider.setLookAndFeel (&look);
    std::unique_ptr<Label> box (look.createSliderTextBox (slider));
    slider.addChildComponent (*box);

    return {
        { "menu item", c (PopupMenu::textColourId), c (PopupMenu::backgroundColourId) },
        { "menu section header", c (PopupMenu::headerTextColourId), c (PopupMenu::backgroundColourId) },
        { "highlighted menu item", c (PopupMenu::highlightedTextColourId), c (PopupMenu::highlightedBackgroundColourId) },
        { "disabled menu item", look.getDisabledMenuTextColour(), c (PopupMenu::backgroundColourId) },
        { "tooltip", c (TooltipWindow::textColourId), c (TooltipWindow::backgroundColourId) },
        { "label on the panel", c (Label::textColourId), palette.background },
        { "value box on the panel", c (Slider::textBoxTextColourId), palette.background },
        { "value box while typing", box->findColour (TextEditor::textColourId), box->findColour (TextEditor::backgroundColourId) },
        { "selected text in a value box",
          box->findColour (TextEditor::highlightedTextColourId),
          box->findColour (TextEditor::highlightColourId) },
        { "label while editing", c (Label::textWhenEditingColourId), c (Label::backgroundWhenEditingColourId) },
        { "text editor", c (TextEditor::textColourId), c (TextEditor::backgroundColourId) },
        { "selected text", c (TextEditor::highlightedTextColourId), c (TextEditor::highlightColourId) },
        { "alert box", c (AlertWindow::textColourId), c (AlertWindow::backgroundColourId) },
        { "file list", c (DirectoryContentsDisplayComponent::textColourId), c (ListBox::backgroundColourId) },
        { "selected file",
          c (DirectoryContentsDisplayComponent::highlightedTextColourId),
          c (DirectoryContentsDisplayComponent::highlightColourId) },
        { "file name box", c (FileBrowserComponent::filenameBoxTextColourId), c (FileBrowserComponent::filenameBoxBackgroundColourId) },
        { "folder box", c (FileBrowserComponent::currentPathBoxTextColourId), c (FileBrowserComponent::currentPathBoxBackgroundColourId) },
        { "file dialog title", c (FileChooserDialogBox::titleTextColourId), c (AlertWindow::backgroundColourId) },
        { "list box", c (ListBox::textColourId), c (ListBox::backgroundColourId) },
        { "combo box", c (ComboBox::textColourId), c (ComboBox::backgroundColourId) },
    };
}

class ReadableText : public ::testing::TestWithParam<int>
{
};
} // namespace

TEST_P (ReadableText, EveryFrameworkTextReachesFourAndAHalfToOne)
{
    const auto palette = paletteForIndex (GetParam());
    FlatLook look;
    look.applyPalette (palette);

    const TextPair* lowest = nullptr;
    float lowestRatio = 100.0f;
    for (const auto& pair : textPairs (look, palette))
    {
        // A translucent text colour is seen mixed into what lies under it.
        const auto seen = pair.background.overlaidWith (pair.text);
        const auto ratio = contrastRatio (seen, pair.background);
        EXPECT_GE (ratio, 4.5f) << pair.what << ": " << pair.text.toDisplayString (true) << " on "
                                << pair.background.toDisplayString (true);
        EXPECT_EQ (pair.background.getAlpha(), 255) << pair.what << " is drawn on an opaque colour";
        if (ratio < lowestRatio)
        {
            lowestRatio = ratio;
            lowest = &pair;
        }
    }
    ASSERT_NE (lowest, nullptr);
    std::cout << "palette " << GetParam() << ": lowest contrast " << lowestRatio << ":1 (" << lowest->what << ")\n";
}

INSTANTIATE_TEST_SUITE_P (AllPalettes,
                          ReadableText,
                          ::testing::Range (0, numPalettes),
                          [] (const ::testing::TestParamInfo<int>& testInfo) { return "Palette" + std::to_string (testInfo.param); });

TEST (ContrastRatio, MatchesTheAccessibilityFormula)
{
    EXPECT_NEAR (contrastRatio (juce::Colours::black, juce::Colours::white), 21.0f, 1e-3f);
    EXPECT_NEAR (contrastRatio (juce::Colours::white, juce::Colours::white), 1.0f, 1e-6f);
    // #777777 on white is the well-known borderline grey: 4.48:1.
    EXPECT_NEAR (contrastRatio (juce::Colour (0xff777777), juce::Colours::white), 4.48f, 0.01f);
}

// Typing into a value box shows the panel's own colours, not a black box.
class ValueBoxWhileTyping : public ::testing::TestWithParam<int>
{
};

TEST_P (ValueBoxWhileTyping, ShowsTheBackgroundWithAnAccentOutline)
{
    OpenEditor open;
    open.processor.palette.store (GetParam());
    auto& panel = open.panel();
    panel.refreshFromProcessor();
    const auto palette = paletteForIndex (GetParam());

    auto& slider = panel.findNamedSlider ("mix")->slider;
    juce::Label* box = nullptr;
    for (auto* child : slider.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            box = label;
    ASSERT_NE (box, nullptr);
    box->showEditor();
    ASSERT_TRUE (box->isBeingEdited());

    const auto picture = open.picture();
    const auto area = box->getBounds() + slider.getPosition(); // the editor shows the panel at scale 1
    ASSERT_EQ (area, juce::Rectangle<int> (782, 605, 94, 24));

    // Left of the right-aligned text the box is the panel's background...
    EXPECT_COLOUR_NEAR (picture.getPixelAt (area.getX() + 12, area.getCentreY()), palette.background, 8);
    // ...framed in the accent colour...
    EXPECT_COLOUR_NEAR (picture.getPixelAt (area.getX(), area.getCentreY()), palette.accent, 8);
    EXPECT_COLOUR_NEAR (picture.getPixelAt (area.getCentreX(), area.getY()), palette.accent, 8);
    // ...and nowhere near black (the framework's own box was opaque black).
    int dark = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (editortest::colourDistance (picture.getPixelAt (x, y), juce::Colours::black) < 12)
                ++dark;
    EXPECT_EQ (dark, 0);
}

INSTANTIATE_TEST_SUITE_P (DarkAndLight,
                          ValueBoxWhileTyping,
                          ::testing::Values (0, 2),
                          [] (const ::testing::TestParamInfo<int>& testInfo) { return "Palette" + std::to_string (testInfo.param); });
