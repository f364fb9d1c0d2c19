#pragma once

// The framework's LV2 description writes the scale points of a discrete
// parameter in its normalised form (0, 0.333, 0.667, 1 for four choices)
// while it declares the parameter's plain range (0 to 3) and takes plain
// values from the host. A host that builds a menu from those scale points
// would send the wrong value for every entry. These functions put each scale
// point at the plain value of its choice, with the label unchanged.

#include <juce_audio_processors/juce_audio_processors.h>

/** The description's text with the scale points of every discrete ranged
    parameter at their plain values; fails, naming the parameter, when the
    text does not hold a parameter or its scale points as expected. */
[[nodiscard]] juce::Result
placeScalePointsAtPlainValues (juce::String& description,
                               const juce::Array<juce::AudioProcessorParameter*>& parameters);

/** Rewrites the bundle's dsp.ttl next to the plug-in library in place
    (through a temporary file), for the parameters of a fresh processor. */
[[nodiscard]] juce::Result placeScalePointsAtPlainValues (const juce::File& pluginLibrary);
