/*
 * Picks one installed typeface family by name and builds fonts from it at the asked height and
 * weight.
 */
#include "editor/EditorFonts.h"

namespace
{
const juce::String& editorTypefaceName()
{
    // The installed fonts are searched on the first call; later calls reuse the result.
    static const juce::String name = []
    {
        const auto installed = juce::Font::findAllTypefaceNames();
        for (auto candidate : { "Arial", "Liberation Sans" })
            if (installed.contains (candidate))
                return juce::String (candidate);
        return juce::String ("Arial");
    }();
    return name;
}
} // namespace

juce::Font editorFont (float height, bool bold)
{
    return juce::Font (editorTypefaceName(), height, bold ? juce::Font::bold : juce::Font::plain);
}
