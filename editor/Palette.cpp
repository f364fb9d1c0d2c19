/*
 * Keeps the editor's colour sets in one constant table and returns a copy of the row asked for.
 */
#include "editor/Palette.h"

#include <array>

namespace
{
// Arguments are 0xAARRGGBB and share one type, so a swapped pair still compiles.
Palette makePalette (juce::uint32 background,
                     juce::uint32 ink,
                     juce::uint32 accent,
                     juce::uint32 signal,
                     juce::uint32 secondary,
                     juce::uint32 muted)
{
    // Filled by position: this order must match Palette's fields.
    return { juce::Colour (background), juce::Colour (ink),       juce::Colour (accent),
             juce::Colour (signal),     juce::Colour (secondary), juce::Colour (muted) };
}
} // namespace

Palette paletteForIndex (int index) noexcept
{
    // Built on the first call. With fewer rows than numPalettes it would still compile, leaving
    // transparent black palettes at the end.
    static const std::array<Palette, numPalettes> table{
        makePalette (0xff2b1030, 0xfffff1d7, 0xffc397f5, 0xffff797f, 0xfff5d77c, 0xff896b8d),
        makePalette (0xff112c39, 0xfff1f6e7, 0xff87d7ce, 0xffff967c, 0xfff1d381, 0xff73969f),
        makePalette (0xfff2e8d5, 0xff302437, 0xff684482, 0xffab363d, 0xff7a5718, 0xff9c879e),
        makePalette (0xff202922, 0xfff3f1d5, 0xffafd38b, 0xfff3a28a, 0xffeed77e, 0xff829078),
        makePalette (0xff251e38, 0xfff7ecff, 0xffbdaaff, 0xffff91c5, 0xff87ddeb, 0xff8a7eab),
        makePalette (0xff181a21, 0xfff3eee7, 0xffacd4ff, 0xffffa193, 0xffefd7a0, 0xff868994),
    };

    // The range is tested before the cast, so -1 and 6 both give row 0.
    return table[(index >= 1 && index < numPalettes) ? (size_t)index : 0];
}
