#pragma once

// Corrections to the LV2 description (dsp.ttl) that the framework writes.
//
// It writes the scale points of a discrete parameter in their normalised form
// (0, 0.333, 0.667, 1 for four choices) while it declares the parameter's
// plain range (0 to 3) and takes plain values from the host: a host that
// builds a menu from those scale points would send the wrong value for every
// entry. Each scale point is put at the plain value of its choice, with its
// label unchanged.
//
// It also writes the maker's web and mail addresses as empty links, which
// hosts resolve to the description file itself and show as the maker's
// address; the maker has neither, so they are left out.

#include <juce_audio_processors/juce_audio_processors.h>

/** The description's text with the scale points of every discrete ranged
    parameter at their plain values; fails, naming the parameter, when the
    text does not hold a parameter or its scale points as expected. */
[[nodiscard]] juce::Result
placeScalePointsAtPlainValues (juce::String& description,
                               const juce::Array<juce::AudioProcessorParameter*>& parameters);

/** The description's text without the maker's empty web and mail links. */
[[nodiscard]] juce::String withoutEmptyMakerLinks (const juce::String& description);

/** Applies both corrections to the bundle's dsp.ttl next to the plug-in
    library, in place (through a temporary file), for the parameters of a
    fresh processor. */
[[nodiscard]] juce::Result correctLv2Description (const juce::File& pluginLibrary);
