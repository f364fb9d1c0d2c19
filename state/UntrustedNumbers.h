#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace janglebolt
{

/*  Numbers read from text that came from outside (a host's saved state, a
    preset file, a command line). They read like the framework's
    getDoubleValue / getIntValue (leading spaces, then the longest number at
    the start, 0 when there is none), but without the framework's signed
    overflow on huge exponents and digit runs, which is undefined behaviour.
*/

/** NaN when the number does not fit a double (so every range check refuses it). */
double readUntrustedDouble (const juce::String& text);

/** Saturates at the limits of int instead of overflowing. */
int readUntrustedInt (const juce::String& text);

/** A property as a number; fallback when the property is absent. */
double readNumberProperty (const juce::ValueTree& tree, const juce::Identifier& name, double fallback);
int readIntegerProperty (const juce::ValueTree& tree, const juce::Identifier& name, int fallback);

/** On/off the way the framework reads it from text: a non-zero integer or "true". */
bool readSwitchProperty (const juce::ValueTree& tree, const juce::Identifier& name, bool fallback);

} // namespace janglebolt
