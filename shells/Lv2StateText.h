#pragma once

// The saved sound as LV2 hosts keep it: the framework's base64 form of the
// binary state ("<byte count>.<6 bits a character>"), as the earlier release
// wrote it and this one still does.
//
// The framework's decoder trusts the byte count in front and allocates that
// much before it looks at the rest: a damaged project or preset could ask for
// gigabytes, or a negative count. The text is checked first here: a count
// within the processor's state limit, characters of the alphabet only, and
// exactly as many of them as that count needs.

#include <juce_core/juce_core.h>

namespace janglebolt::lv2
{

/** The largest state the processor accepts; a longer one is refused unread. */
constexpr size_t maxStateBytes = 512 * 1024;

/** The text for a state block. */
[[nodiscard]] juce::String encodeStateText (const juce::MemoryBlock& state);

/** Decodes a state text of `length` bytes (a terminating zero, if any, not
    counted). False, with `state` untouched, unless the text is well formed. */
[[nodiscard]] bool decodeStateText (const char* text, size_t length, juce::MemoryBlock& state);

} // namespace janglebolt::lv2
