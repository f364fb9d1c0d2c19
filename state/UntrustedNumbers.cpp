/*
 * Reads numbers from text, and from tree properties that may hold text or a typed value. Both text
 * readers strip white space and a sign through takeSign, then read the longest number that
 * follows. The property readers return the fallback for an absent property, pass strings to the
 * text readers and convert other types directly.
 */
#include "state/UntrustedNumbers.h"

#include <charconv>
#include <limits>

namespace janglebolt
{

namespace
{
    /** Skips leading white space and one sign; returns true for a minus. */
    bool takeSign (const char*& begin, const char* end)
    {
        // The cast through unsigned char keeps bytes above 127 from becoming negative character
        // codes.
        while (begin != end && juce::CharacterFunctions::isWhitespace ((juce::juce_wchar) (unsigned char) *begin))
            ++begin;

        // Only one sign is taken: "--5" leaves "-5", which both readers turn into 0.
        if (begin != end && (*begin == '+' || *begin == '-'))
            return *begin++ == '-';

        return false;
    }

    bool isDigit (char c)
    {
        return c >= '0' && c <= '9';
    }
} // namespace

double readUntrustedDouble (const juce::String& text)
{
    const auto utf8 = text.toStdString();
    const char* begin = utf8.data();
    const char* end = begin + utf8.size();
    const bool negative = takeSign (begin, end);

    // The framework reads the words for infinity and not-a-number too; every
    // range check refuses them. Anything else must start like a decimal.
    const auto rest = juce::String (juce::CharPointer_UTF8 (begin), juce::CharPointer_UTF8 (end));
    if (rest.startsWithIgnoreCase ("nan"))
        return std::numeric_limits<double>::quiet_NaN();
    if (rest.startsWithIgnoreCase ("inf"))
        return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();

    // Stops a second sign from reaching from_chars, which accepts a minus itself and would read
    // "+-5" as -5.
    if (begin == end || ! (isDigit (*begin) || *begin == '.'))
        return 0.0;

    double value = 0.0;
    // Stops at the first character that does not fit, so "1.5abc" gives 1.5.
    const auto result = std::from_chars (begin, end, value, std::chars_format::general);

    // Reached by text such as a lone ".", which passes the check above but holds no digits.
    if (result.ec == std::errc::invalid_argument)
        return 0.0;

    if (result.ec == std::errc::result_out_of_range)
        return std::numeric_limits<double>::quiet_NaN();

    return negative ? -value : value;
}

int readUntrustedInt (const juce::String& text)
{
    const auto utf8 = text.toStdString();
    const char* begin = utf8.data();
    const char* end = begin + utf8.size();
    const bool negative = takeSign (begin, end);

    // One more than the int maximum, because the int minimum has that magnitude: 2147483648 for a
    // 32-bit int.
    constexpr long long limit = (long long) std::numeric_limits<int>::max() + 1;
    long long magnitude = 0;

    // Clamping after each digit keeps the next multiplication far inside long long, however many
    // digits follow.
    for (; begin != end && isDigit (*begin); ++begin)
        magnitude = std::min (limit, magnitude * 10 + (*begin - '0'));

    if (negative)
        return (int) -magnitude;

    // A positive number has one less to reach, so "2147483648" gives 2147483647 while
    // "-2147483648" is kept exactly.
    return (int) std::min (magnitude, (long long) std::numeric_limits<int>::max());
}

double readNumberProperty (const juce::ValueTree& tree, const juce::Identifier& name, double fallback)
{
    if (! tree.hasProperty (name))
        return fallback;

    const auto& value = tree[name];
    return value.isString() ? readUntrustedDouble (value.toString()) : (double) value;
}

int readIntegerProperty (const juce::ValueTree& tree, const juce::Identifier& name, int fallback)
{
    if (! tree.hasProperty (name))
        return fallback;

    const auto& value = tree[name];

    if (value.isString())
        return readUntrustedInt (value.toString());

    if (value.isDouble())
    {
        const auto number = (double) value;
        if (! std::isfinite (number))
            return fallback;
        // Clamped before the cast, since converting a double outside the range of int is undefined
        // behaviour.
        return (int) juce::jlimit ((double) std::numeric_limits<int>::min(), (double) std::numeric_limits<int>::max(), number);
    }

    return (int) value;
}

bool readSwitchProperty (const juce::ValueTree& tree, const juce::Identifier& name, bool fallback)
{
    if (! tree.hasProperty (name))
        return fallback;

    const auto& value = tree[name];

    // "2" and " TRUE " switch on; "0", "yes" and empty text switch off.
    if (value.isString())
        return readUntrustedInt (value.toString()) != 0 || value.toString().trim().equalsIgnoreCase ("true");

    return (bool) value;
}

} // namespace janglebolt
