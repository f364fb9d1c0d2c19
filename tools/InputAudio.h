#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <functional>
#include <memory>

namespace janglebolt::render
{

/** An input file opened for rendering, with the length its header announces
    and the length it really holds. Files arrive cut short by interrupted
    copies or with lying headers, and the framework's readers answer a read
    past the end with silence; rendering that silence would invent audio. */
struct InputAudio
{
    std::unique_ptr<juce::AudioFormatReader> reader;
    double sampleRate = 0.0;
    int channels = 0;
    /** Frames the header says the file holds. */
    juce::int64 announcedLength = 0;
    /** Whole frames that can really be read from the file, never more than announced. */
    juce::int64 heldLength = 0;

    bool isDamaged() const { return heldLength < announcedLength; }

    /** Reads `count` frames from `position` into the start of `buffer`. Fails
        with a message naming the file when the reader fails, or when it
        stops making progress on a damaged file: every read ends. */
    [[nodiscard]] juce::Result read (juce::AudioBuffer<float>& buffer, int count, juce::int64 position);

    /** "FILE is damaged: its header announces 4.0 s, it holds 0.005 s" */
    juce::String damageReport (const juce::File& file) const;

    /** The file opened, for messages. */
    juce::File file;
    /** Whether reading went on without getting further; set by openInputAudio. */
    std::function<bool()> readingStalled;
};

/** Opens a WAV, AIFF or FLAC file, checks that it can be processed (channels,
    sample rate) and measures what it holds. Fails with a message naming the
    file; a damaged file opens and says so through isDamaged(). */
[[nodiscard]] juce::Result openInputAudio (const juce::File& file, InputAudio& audio);

/** Seconds for messages: "4.0", "0.005", "0.00023", "24347.8". */
juce::String describeSeconds (double seconds);

} // namespace janglebolt::render
