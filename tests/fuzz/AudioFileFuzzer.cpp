// Opens arbitrary bytes as the renderer opens an input file (WAV, AIFF or
// FLAC, told apart by their content), then reads every frame it says the file
// holds. Whatever the bytes, opening either fails with a message or gives a
// mono or stereo file at a supported rate that holds no more than its header
// announces, and reading what it holds stays inside the file.

#include "FuzzSupport.h"

#include "InputAudio.h"

using namespace fuzzsupport;
using namespace janglebolt::render;

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    initialiseFramework();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static const juce::TemporaryFile inputFile ("janglebolt-input");

    if (! inputFile.getFile().replaceWithData (data, size))
        fail ("could not write the input file");

    InputAudio audio;
    const auto opened = openInputAudio (inputFile.getFile(), audio);
    if (opened.failed())
    {
        check (opened.getErrorMessage().contains (inputFile.getFile().getFullPathName()), "a failure names the file");
        return 0;
    }

    check (audio.reader != nullptr, "an opened file has a reader");
    check (audio.channels == 1 || audio.channels == 2, "only mono and stereo open");
    check (audio.sampleRate >= 1000.0 && audio.sampleRate <= 1536000.0, "only supported rates open");
    check (audio.heldLength >= 0 && audio.heldLength <= audio.announcedLength, "held length within what is announced");
    check (audio.damageReport (inputFile.getFile()).contains (" s, it holds "), "the damage report gives both lengths");

    // Every held frame, in the renderer's block size. Uncompressed frames
    // take at least a byte each, so the held length is bounded by the input;
    // FLAC may expand, so reading stops at a size no short input justifies.
    const auto frames = std::min<juce::int64> (audio.heldLength, (juce::int64) 1 << 20);
    juce::AudioBuffer<float> block (audio.channels, 512);
    for (juce::int64 position = 0; position < frames; position += 512)
    {
        const int count = (int) std::min<juce::int64> (512, frames - position);
        check (audio.read (block, count, position).wasOk(), "held frames read");
    }
    return 0;
}
