#include "editor/ParameterText.h"

#include "state/UntrustedNumbers.h"

#include <cmath>
#include <cstdio>

namespace
{
// Six significant digits, no trailing zeros, exponent only for extreme values.
juce::String defaultNotation (double value)
{
    char text[32];
    std::snprintf (text, sizeof (text), "%g", value);
    return text;
}

juce::String withDecimals (double value, int decimals)
{
    char text[48];
    std::snprintf (text, sizeof (text), "%.*f", decimals, value);
    return text;
}

bool isTriggerEdge (const juce::String& id)
{
    return id == "triggerLow" || id == "triggerHigh";
}
} // namespace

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
