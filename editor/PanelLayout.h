#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

/*  Where everything of the panel stands, in the fixed 1200 x 840 logical space
    that the editor scales as a whole. Construction reads these once; painting
    and hit-testing read the shared areas; nothing is computed twice.
*/
// The tables read best one control to a line.
// clang-format off
namespace panelLayout
{
constexpr int baseWidth = 1200;
constexpr int baseHeight = 840;

struct ButtonSpec
{
    const char* text;
    juce::Rectangle<int> bounds;
    const char* tooltip;
};

// Header row.
inline const ButtonSpec previousPreset { "<", { 24, 100, 34, 32 }, "Previous factory preset" };
inline const ButtonSpec nextPreset { ">", { 65, 100, 34, 32 }, "Next factory preset" };
inline const ButtonSpec presetName { "Loose Bridge", { 111, 100, 315, 32 }, "Choose a factory or user preset" };
inline const ButtonSpec save { "Save", { 443, 100, 60, 32 }, "Save a sound in User Presets" };
inline const ButtonSpec load { "Load", { 510, 100, 60, 32 }, "Load and import a .janglebolt preset" };
inline const ButtonSpec undo { "Undo", { 586, 100, 59, 32 }, "Undo sound edit (Ctrl/Cmd+Z)" };
inline const ButtonSpec redo { "Redo", { 652, 100, 59, 32 }, "Redo sound edit (Ctrl/Cmd+Shift+Z)" };
inline const ButtonSpec slotA { "A", { 738, 100, 35, 32 }, "Recall sound A" };
inline const ButtonSpec slotB { "B", { 779, 100, 35, 32 }, "Recall sound B" };
inline const ButtonSpec copySlot { "A > B", { 823, 100, 75, 32 }, "Copy current sound to the other A/B slot" };
inline const ButtonSpec bypass { "ON", { 1058, 28, 117, 36 }, "Bypass the effect without changing its settings" };

// Material (a column) and behavior (a row) choices, in parameter order.
inline const std::array<ButtonSpec, 4> materials { {
    { "Wire", { 914, 193, 244, 35 }, "A light flexible wire: bright buzz and long ringing" },
    { "Sheet Metal", { 914, 235, 244, 35 }, "A loose sheet: low clatter and uneven metallic ringing" },
    { "Wood", { 914, 277, 244, 35 }, "A wooden object: hollow knocks and shorter ringing" },
    { "Paper", { 914, 319, 244, 35 }, "A light paper flap: dry, breathy friction" },
} };
inline const std::array<ButtonSpec, 3> behaviors { {
    { "Buzz", { 914, 402, 78, 34 }, "Sustained contact buzz" },
    { "Rattle", { 996, 402, 78, 34 }, "Impact-driven clatter and ringing" },
    { "Scrape", { 1078, 402, 78, 34 }, "Pressure-dependent friction and rasp" },
} };

// Switches, Listen, meters row and footer.
inline const ButtonSpec lockMix { "Lock Mix", { 754, 577, 122, 23 }, "Keep Mix unchanged when loading a preset" };
inline const ButtonSpec lockOutput { "Lock Output", { 1044, 577, 126, 23 }, "Keep Output unchanged when loading a preset" };
inline const ButtonSpec listen {
    "Listen",
    { 480, 706, 87, 27 },
    "Hold to hear the frequencies that excite the mechanism; release to return to the effect"
};
inline const ButtonSpec autoGain {
    "Auto Gain",
    { 910, 577, 126, 23 },
    "Match average processed level to input before Output. Settles over a few seconds, limited to +/-12 dB; holds "
    "during silence. Automatable. Existing projects keep it off until enabled."
};
inline const ButtonSpec peak { "PEAK", { 1107, 707, 64, 22 }, "Output peak hold. Click to reset." };
inline const ButtonSpec about { "about", { 330, 797, 58, 26 }, "About Janglebolt" };
inline const ButtonSpec settings {
    "Settings",
    { 821, 794, 100, 30 },
    "Appearance, Reduced Motion and User Presets folder"
};
inline const ButtonSpec shuffle {
    "Shuffle Colors",
    { 939, 794, 235, 30 },
    "Choose another curated color palette; Settings restores the previous or default palette"
};

inline const char* const makerLinkText = "PELLMOOR WORKS";
inline const char* const makerWebSite = "https://pellmoorworks.com";
inline const juce::Rectangle<int> makerLink { 24, 797, 290, 25 };

/** A named slider: the name label sits at the anchor, the slider 4 below it,
    the range captions under the track. */
struct NamedSliderSpec
{
    const char* parameterId;
    const char* name;
    int x;
    int y;
    int width;
    const char* rangeText; // left and right caption, split at a double space
    const char* tooltip;
};

inline const std::array<NamedSliderSpec, 8> namedSliders { {
    { "contact", "Contact", 28, 490, 260, "Apart  Pressed",
      "Bring the object toward the vibrating surface. The display controls the same parameter." },
    { "tightness", "Tightness", 322, 490, 260, "Loose  Tight", "Increase the object's stiffness and contact firmness." },
    { "weight", "Weight", 616, 490, 260, "Light  Heavy", "Change the object's inertia and resonant character." },
    { "decay", "Decay", 910, 490, 260, "Short  Long", "Set how long collision resonances ring, in milliseconds." },
    { "sensitivity", "Sensitivity", 28, 601, 260, "Gentle  Driven",
      "Drive the mechanism harder without turning up the original audio." },
    { "tone", "Tone", 322, 601, 260, "Dark  Bright", "Shape only the added mechanical texture." },
    { "mix", "Mix", 616, 601, 260, "Original  Texture",
      "Blend the original recording with the generated contact sound." },
    { "output", "Output", 910, 601, 260, "-24 dB  +12 dB",
      "Adjust the final output level. The meters show the actual output." },
} };

/** The trigger edges are value boxes only; their names and captions are hidden. */
struct TriggerBoxSpec
{
    const char* parameterId;
    const char* name;
    juce::Rectangle<int> bounds;
    const char* tooltip;
};

inline const std::array<TriggerBoxSpec, 2> triggerBoxes { {
    { "triggerLow", "Low", { 230, 706, 110, 27 },
      "Lowest frequency that excites the mechanism. Click to type Hz or kHz." },
    { "triggerHigh", "High", { 350, 706, 110, 27 },
      "Highest frequency that excites the mechanism. Click to type Hz or kHz." },
} };
constexpr int triggerBoxAnchorX = 28;
constexpr int triggerBoxAnchorY = 779;

// Painted areas, shared by painting, hit-testing and the refresh timer.
inline const juce::Rectangle<int> contactDisplayArea { 24, 151, 852, 308 };
inline const juce::Rectangle<int> materialBehaviorBox { 896, 151, 280, 308 };
inline const juce::Rectangle<int> triggerTrackArea { 36, 742, 530, 20 };
inline const juce::Rectangle<int> titleRegion { 24, 12, 630, 72 };
inline const juce::Rectangle<int> triggerAndMeterRow { 24, 700, 1150, 80 };

// The trigger track is logarithmic from 30 Hz to 30 x 600 = 18 kHz.
constexpr float triggerTrackLowestHz = 30.0f;
constexpr float triggerTrackSpan = 600.0f;

// Edits made in the editor keep the high edge at least this far above the low one.
constexpr float minimumTriggerRatio = 1.02f;

/** x of a frequency on the trigger track. */
float triggerFrequencyToX (float frequency) noexcept;

} // namespace panelLayout
// clang-format on
