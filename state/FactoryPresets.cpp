/*
 * Holds the built-in sounds as a table of plain values and loads one of them into the live
 * parameters. The name list is built once from the table, so both share one order.
 * loadFactoryPreset sends the values through setParameterValue inside one transaction, which makes
 * the whole load a single undo step.
 */
#include "state/FactoryPresets.h"

#include "processor/JangleboltProcessor.h"

namespace janglebolt
{

// Columns: contact, tightness, weight, decay (ms), sensitivity (dB), tone,
// triggerLow (Hz), triggerHigh (Hz), material, behavior, mix, output (dB).
const std::array<FactoryPreset, numFactoryPresets> factoryPresets { {
    { "Loose Bridge", { 0.64f, 0.57f, 0.36f, 420.0f, 0.0f, 0.48f, 80.0f, 12000.0f, 0.0f, 0.0f, 0.35f, 0.0f } },
    { "Paper Cone", { 0.82f, 0.20f, 0.15f, 110.0f, 9.0f, 0.32f, 45.0f, 8500.0f, 3.0f, 2.0f, 0.40f, 0.0f } },
    { "Chain on Strings", { 0.48f, 0.35f, 0.72f, 790.0f, 6.0f, 0.52f, 80.0f, 6000.0f, 1.0f, 1.0f, 0.30f, 0.0f } },
    { "Wooden Teeth", { 0.67f, 0.63f, 0.58f, 150.0f, 3.0f, 0.37f, 120.0f, 8500.0f, 2.0f, 0.0f, 0.38f, 0.0f } },
    { "Loose Panel", { 0.59f, 0.15f, 0.86f, 1250.0f, 9.0f, 0.38f, 40.0f, 4800.0f, 1.0f, 1.0f, 0.35f, 0.0f } },
    { "Sandpaper", { 0.88f, 0.35f, 0.22f, 90.0f, 4.0f, 0.61f, 600.0f, 16000.0f, 3.0f, 2.0f, 0.25f, 0.0f } },
    { "Wire Ghost", { 0.40f, 0.82f, 0.16f, 1400.0f, 9.0f, 0.72f, 200.0f, 12000.0f, 0.0f, 1.0f, 0.35f, 0.0f } },
    { "Small Mechanism", { 0.75f, 0.92f, 0.10f, 75.0f, -3.0f, 0.60f, 350.0f, 14000.0f, 2.0f, 2.0f, 0.25f, 0.0f } },
} };

const juce::StringArray factoryPresetNames = []
{
    juce::StringArray names;
    for (const auto& preset : factoryPresets)
        names.add (preset.name);
    return names;
}();

} // namespace janglebolt

using namespace janglebolt;

void JangleboltProcessor::loadFactoryPreset (int index)
{
    const juce::ScopedLock lock (stateLock);

    // An index out of range loads the nearest end of the table: -1 gives entry 0 and 8 gives entry
    // 7.
    const auto& preset = factoryPresets[(size_t) juce::jlimit (0, numFactoryPresets - 1, index)];

    beginTransaction();

    for (int i = 0; i < numPresetParameters; ++i)
    {
        if (isPresetParameterLocked (i))
            continue;

        setParameterValue (presetParameterIds[(size_t) i], preset.plainValues[(size_t) i]);
    }

    // Comes after the values, because the stored reference is taken from the live parameters, and
    // before endTransaction, so that undo and redo carry the name too.
    setCurrentPreset (preset.name);
    endTransaction();
}
