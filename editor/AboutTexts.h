/*
 * Holds the About card's wording as compile-time constants that several source files can include
 * without duplicate definitions.
 */
#pragma once

// The About overlay's words and addresses. resources/make-tip-code reads
// supportAddress from this file to generate the scannable code.
namespace aboutTexts
{
// The scannable code is made from this string, so after an edit the generator has to run again, or
// the code keeps the old address.
inline constexpr const char* supportAddress = "https://venmo.com/u/Orla-Penhallow";

inline constexpr const char* title = "About Janglebolt";
inline constexpr const char* version = "Version 0.1.1";
inline constexpr const char* productWord = "janglebolt";
inline constexpr const char* tagline = "Contact distortion by Pellmoor Works.";
// Adjacent literals join into one paragraph and a comma ends it, so these seven literals give four
// entries.
inline constexpr const char* bodyParagraphs[]{
    "Janglebolt brings buzz, rattle and friction to a sound you already know. Your recording drives a vibrating "
    "surface; a moving object touches it, bounces against it, and adds its own rough edges.",
    "Choose Wire, Sheet Metal, Wood or Paper. Bring the object closer with Contact, then shape its Tightness, Weight "
    "and Decay. Sensitivity sets how hard your playing moves the mechanism; Tone shapes the added texture.",
    "Every sound control is automatable, including material, behavior and the trigger range. Drag the contact "
    "display to play the effect directly.",
    "Made by Pellmoor Works.",
};
// supportLine1, supportLine2 and tipLinkText read as one sentence, so reword them together.
inline constexpr const char* supportLine1 = "Enjoying Janglebolt? If you'd like to support its";
inline constexpr const char* supportLine2 = "development, you can";
inline constexpr const char* tipLinkText = "leave a tip on Venmo";
inline constexpr const char* handle = "@Orla-Penhallow";
inline constexpr const char* closeHint = "Esc to close";
inline constexpr const char* closeTooltip = "Close About (Escape)";
} // namespace aboutTexts
