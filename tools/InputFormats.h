#pragma once

// The audio files the renderer reads. FLAC needs the system's FLAC library,
// which the Windows build does not link; there the renderer reads WAV and
// AIFF and says so in its help and its messages.
namespace janglebolt::render
{
#if JUCE_USE_FLAC
inline constexpr const char* inputFormatNames = "WAV, AIFF or FLAC";
inline constexpr const char* inputFileExtensions = "wav;wave;aif;aiff;aifc;flac";
#else
inline constexpr const char* inputFormatNames = "WAV or AIFF";
inline constexpr const char* inputFileExtensions = "wav;wave;aif;aiff;aifc";
#endif
} // namespace janglebolt::render
