#pragma once

#include "editor/Palette.h"
#include "editor/TextTiles.h"

#include <juce_graphics/juce_graphics.h>

#include <array>

/** Everything the panel's own painting shows, read once per paint from the
    processor and the panel. Painting changes no state. */
struct PanelPaintValues
{
    float contactLevel = 0.0f;
    bool reducedMotion = false;
    std::array<float, 128> surfaceHistory{};
    float objectPosition = 0.0f;
    bool listenActive = false;
    bool outputClipped = false;
    std::array<float, 2> inputPeak{};
    std::array<float, 2> outputPeak{};
    float contact = 0.0f;
    float triggerLow = 80.0f;
    float triggerHigh = 12000.0f;
    float animationPhase = 0.0f;
};

/** Fraction of a meter filled by a linear peak: linear in dB from -60 dBFS
    (empty) to 0 dBFS (full). */
float meterFraction (float peak) noexcept;

/** Whether the contact display's indicator reads "CONTACT" (lit) rather
    than "READY": the object is touching the surface. */
bool contactIndicatorLit (const PanelPaintValues&) noexcept;

/** The panel background and everything on it that is not a child control:
    title, rules, frames and captions, contact display, trigger track, meters.
    The tiles keep the fixed texts between paints. */
void paintPanel (juce::Graphics&, TextTiles&, const Palette&, const PanelPaintValues&);
