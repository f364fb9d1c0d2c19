#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#if JUCE_USE_FLAC

 #include <memory>
 #include <vector>

namespace janglebolt::render
{

/** Reads a FLAC stream strictly forwards with libFLAC, in place of the
    framework's FLAC reader. That reader seeks whenever a decoding step
    yields no samples; on a damaged stream libFLAC then aims at offsets far
    beyond the file, the framework's seek callback truncates them to 32 bits
    and reports success for a seek that failed, and from there every read
    gives nothing while the stream never reports its end: libFLAC waits for
    bytes for ever. This reader never seeks (a read before its position
    decodes again from the start), tells libFLAC the stream has ended when
    a read gives nothing, and gives up when a decoding step makes no
    progress. The samples it delivers are the framework reader's, bit for
    bit: every frame in order, scaled to 32 bits. */
class FlacInputReader final : public juce::AudioFormatReader
{
public:
    /** Takes ownership of the stream, which must be positioned at the file's
        start. Reads the metadata: check opened() before anything else. */
    explicit FlacInputReader (juce::InputStream* stream);
    ~FlacInputReader() override;

    /** Whether the stream's STREAMINFO was read: rate, channels, sample size. */
    bool opened() const { return streamInfoRead; }

    /** Decodes the whole stream once and returns the samples of the frames
        that decode cleanly (a frame that fails its checksum comes out of
        libFLAC as silence and is not counted). A header that leaves the
        length open gets every frame's samples as its length, as the
        framework's reader does. The next read starts again from the top. */
    juce::int64 countCleanSamples();

    /** Whether this pass through the stream stopped before its end: libFLAC
        gave up, or a decoding step used up nothing and gave nothing. A read
        before the reader's position starts a new pass. */
    bool stalled() const { return decoderStalled; }

    bool readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                      juce::int64 startSampleInFile, int numSamples) override;

private:
    struct Decoder;

    bool restart();
    /** Decodes until the next frame arrives; false at the end or when stalled. */
    bool decodeNextFrame();

    std::unique_ptr<Decoder> decoder;
    bool streamInfoRead = false;
    bool decoderStalled = false;
    bool counting = false;

    /** The frame last decoded, already scaled, and the stream sample it starts at. */
    std::vector<std::vector<int>> frame;
    juce::int64 frameStart = 0;
    int frameLength = 0;

    /** Set by libFLAC's callbacks during one decoding step. */
    bool nextFrameFailedChecksum = false;
    juce::int64 cleanSamples = 0, allSamples = 0;
    juce::uint64 streamInfoLength = 0;

    friend struct FlacCallbacks;

    JUCE_DECLARE_NON_COPYABLE (FlacInputReader)
};

} // namespace janglebolt::render

#endif
