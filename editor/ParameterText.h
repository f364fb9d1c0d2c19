#pragma once

#include <juce_core/juce_core.h>

/** The text a named slider's value box shows for a plain parameter value:
    ms for decay, signed dB for sensitivity and output, Hz or kHz for the
    trigger edges and percent for the 0..1 parameters. */
juce::String formatParameterText (const juce::String& parameterId, double value);

/** The plain value typed text stands for; the inverse of formatParameterText
    for the same units ("2.5k" and "2.5 kHz" are 2500 Hz for the trigger edges).
    Text that does not start with a number reads as 0. */
double parseParameterText (const juce::String& parameterId, const juce::String& text);

/** The value in fixed notation with `decimals` digits after a decimal point,
    the same in every locale. */
juce::String withDecimals (double value, int decimals);
