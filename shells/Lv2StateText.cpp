/*
 * Turns the state into the framework's base64 text and back, handing a text to the framework's
 * decoder only once its own checks have passed.
 */
#include "shells/Lv2StateText.h"

#include <cstring>

namespace janglebolt::lv2
{
namespace
{
    bool isBase64Character (char c) noexcept
    {
        // The framework's alphabet: '.', 'A'-'Z', 'a'-'z', '0'-'9', '+'.
        return c == '.' || c == '+' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    }
} // namespace

juce::String encodeStateText (const juce::MemoryBlock& state)
{
    return state.toBase64Encoding();
}

bool decodeStateText (const char* text, size_t length, juce::MemoryBlock& state)
{
    if (text == nullptr || length == 0)
        return false;

    const auto* dot = static_cast<const char*> (std::memchr (text, '.', length));
    // Seven digits at most keep the count below 10,000,000, so the sum cannot overflow.
    if (dot == nullptr || dot == text || dot - text > 7)
        return false;

    size_t byteCount = 0;
    for (const auto* c = text; c != dot; ++c)
    {
        if (*c < '0' || *c > '9')
            return false;
        byteCount = byteCount * 10 + (size_t)(*c - '0');
    }

    if (byteCount == 0 || byteCount > maxStateBytes)
        return false;

    const auto* characters = dot + 1;
    const auto numCharacters = length - (size_t)(characters - text);
    // Six bits a character, rounded up: 4 bytes are 32 bits, and (32 + 5) / 6 gives 6 characters.
    if (numCharacters != (byteCount * 8 + 5) / 6)
        return false;

    for (size_t i = 0; i < numCharacters; ++i)
        if (!isBase64Character (characters[i]))
            return false;

    // Decoded into a local, so a failure here leaves the caller's state as it was.
    juce::MemoryBlock decoded;
    if (!decoded.fromBase64Encoding (juce::String (text, length)))
        return false;

    state = std::move (decoded);
    return true;
}

} // namespace janglebolt::lv2
