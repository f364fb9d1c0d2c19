#include "editor/ParameterText.h"

#include "state/UntrustedNumbers.h"

#include <charconv>
#include <cmath>

namespace
{
// std::to_chars writes as printf does in the "C" locale, whatever locale the
// host process has switched on: a value box never shows a decimal comma that
// it could not read back.
juce::String charsOf (double value, std::chars_format format, int precision)
{
    // Fixed notation of the largest double needs 309 digits before the point.
    char text[400];
    const auto result = std::to_chars (text, text + sizeof (text), value, format, precision);
    return result.ec == std::errc() ? juce::String (text, (size_t) (result.ptr - text)) : juce::String();
}

// Six significant digits, no trailing zeros, exponent only for extreme values.
juce::String defaultNotation (double value)
{
    return charsOf (value, std::chars_format::general, 6);
}

bool isTriggerEdge (const juce::String& id)
{
    return id == "triggerLow" || id == "triggerHigh";
}
} // namespace

juce::String withDecimals (double value, int decimals)
{
    return charsOf (value, std::chars_format::fixed, juce::jlimit (0, 17, decimals));
}

juce::String formatParameterText (const juce::String& parameterId, double value)
{
    if (parameterId == "decay")
        return defaultNotation (value) + " ms";

    if (parameterId == "sensitivity" || parameterId == "output")
        return (value > 0.0 ? "+" : "") + withDecimals (value, 1) + " dB";

    if (isTriggerEdge (parameterId))
        return value >= 1000.0 ? withDecimals (value / 1000.0, 2) + " kHz" : defaultNotation (value) + " Hz";

    return defaultNotation (value * 100.0) + "%";
}

double parseParameterText (const juce::String& parameterId, const juce::String& text)
{
    auto number = janglebolt::readUntrustedDouble (text);

    // A number too large for a double is no number the user could mean; the
    // slider then raises 0 to the bottom of the range.
    if (!std::isfinite (number))
        number = 0.0;

    if (parameterId == "decay" || parameterId == "sensitivity" || parameterId == "output")
        return number;

    if (isTriggerEdge (parameterId))
        return text.containsIgnoreCase ("k") ? number * 1000.0 : number;

    return number * 0.01;
}
