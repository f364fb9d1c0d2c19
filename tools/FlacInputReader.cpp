#include "FlacInputReader.h"

#if JUCE_USE_FLAC

 #include <FLAC/stream_decoder.h>

 #include <algorithm>
 #include <cstring>
 #include <utility>

namespace janglebolt::render
{

struct FlacInputReader::Decoder
{
    Decoder() : handle (FLAC__stream_decoder_new()) {}
    ~Decoder()
    {
        if (handle != nullptr)
            FLAC__stream_decoder_delete (handle);
    }

    /** How far decoding has got: the bytes libFLAC has used up (or, when it
        cannot say, has been given) and its state. A step that changes
        neither and gives no samples made no progress. */
    std::pair<juce::uint64, int> progress() const
    {
        FLAC__uint64 used = 0;
        if (! FLAC__stream_decoder_get_decode_position (handle, &used))
            used = bytesRead;
        return { (juce::uint64) used, (int) FLAC__stream_decoder_get_state (handle) };
    }

    FLAC__StreamDecoder* handle;
    /** Bytes handed to libFLAC since the stream's start. */
    juce::uint64 bytesRead = 0;
};

/** libFLAC's callbacks. No seek or length callback is given: libFLAC then
    treats the stream as one to read straight through, and never seeks. */
struct FlacCallbacks
{
    static FlacInputReader& readerOf (void* context) { return *static_cast<FlacInputReader*> (context); }

    static FLAC__StreamDecoderReadStatus read (const FLAC__StreamDecoder*, FLAC__byte buffer[], size_t* bytes, void* context)
    {
        auto& reader = readerOf (context);
        const auto wanted = (int) std::min<size_t> (*bytes, 1 << 20);
        const int got = wanted > 0 ? reader.input->read (buffer, wanted) : 0;
        *bytes = (size_t) std::max (0, got);
        reader.decoder->bytesRead += *bytes;
        // Nothing read is the end, whatever the stream says about its position.
        return got > 0 ? FLAC__STREAM_DECODER_READ_STATUS_CONTINUE : FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM;
    }

    static FLAC__StreamDecoderTellStatus tell (const FLAC__StreamDecoder*, FLAC__uint64* position, void* context)
    {
        *position = readerOf (context).decoder->bytesRead;
        return FLAC__STREAM_DECODER_TELL_STATUS_OK;
    }

    static FLAC__bool endOfStream (const FLAC__StreamDecoder*, void* context)
    {
        return readerOf (context).input->isExhausted();
    }

    static FLAC__StreamDecoderWriteStatus write (const FLAC__StreamDecoder*, const FLAC__Frame* header,
                                                 const FLAC__int32* const buffer[], void* context)
    {
        auto& reader = readerOf (context);
        const int length = (int) header->header.blocksize;

        reader.allSamples += length;
        if (! reader.nextFrameFailedChecksum)
            reader.cleanSamples += length;
        reader.nextFrameFailedChecksum = false;

        // One decoding step can deliver more than one frame: libFLAC fills a
        // gap in the stream's sample numbers with silence before the frame
        // that follows it. Everything a step delivers is kept, in order.
        const int offset = reader.frameLength;
        if (! reader.counting && reader.frame.size() == (size_t) reader.numChannels)
        {
            // The framework's scaling: the sample's bits at the top of 32.
            // Done unsigned, as a damaged frame may carry more bits than the
            // header's sample size; the bits are those of the signed shift.
            const int frameChannels = (int) header->header.channels;
            const auto shift = (unsigned) (32 - (int) juce::jlimit (1u, 32u, reader.bitsPerSample));

            for (int ch = 0; ch < (int) reader.numChannels; ++ch)
            {
                auto& samples = reader.frame[(size_t) ch];
                if ((int) samples.size() < offset + length)
                    samples.resize ((size_t) (offset + length));
                auto* destination = samples.data() + offset;

                // A frame with fewer channels than the header repeats its last one.
                const auto* source = buffer[std::min (ch, std::max (0, frameChannels - 1))];
                if (source == nullptr)
                {
                    std::fill (destination, destination + length, 0);
                    continue;
                }
                for (int i = 0; i < length; ++i)
                    destination[i] = (int) ((juce::uint32) source[i] << shift);
            }
        }

        reader.frameLength = offset + length;
        return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
    }

    static void metadata (const FLAC__StreamDecoder*, const FLAC__StreamMetadata* block, void* context)
    {
        auto& reader = readerOf (context);
        if (block->type != FLAC__METADATA_TYPE_STREAMINFO || reader.streamInfoRead)
            return;

        const auto& info = block->data.stream_info;
        reader.sampleRate = info.sample_rate;
        reader.numChannels = info.channels;
        reader.bitsPerSample = info.bits_per_sample;
        reader.streamInfoLength = info.total_samples;
        reader.lengthInSamples = (juce::int64) info.total_samples;
        reader.streamInfoRead = info.sample_rate > 0 && info.channels > 0 && info.bits_per_sample > 0;
        if (reader.streamInfoRead)
            reader.frame.resize (info.channels);
    }

    static void error (const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus status, void* context)
    {
        if (status == FLAC__STREAM_DECODER_ERROR_STATUS_FRAME_CRC_MISMATCH)
            readerOf (context).nextFrameFailedChecksum = true;
    }
};

namespace
{
    /** libFLAC states after which nothing more will decode. */
    bool isFinal (FLAC__StreamDecoderState state)
    {
        return state != FLAC__STREAM_DECODER_SEARCH_FOR_METADATA && state != FLAC__STREAM_DECODER_READ_METADATA
               && state != FLAC__STREAM_DECODER_SEARCH_FOR_FRAME_SYNC && state != FLAC__STREAM_DECODER_READ_FRAME;
    }

    /** Decoding steps in a row that may use up nothing and give nothing
        before the stream counts as stalled. */
    constexpr int stepsWithoutProgress = 4;
} // namespace

FlacInputReader::FlacInputReader (juce::InputStream* stream)
    : juce::AudioFormatReader (stream, "FLAC file")
{
    lengthInSamples = 0;
    if (! restart())
        return;

    // Up to the first frame: the metadata, STREAMINFO among it.
    while (! streamInfoRead)
    {
        const auto state = FLAC__stream_decoder_get_state (decoder->handle);
        if (state != FLAC__STREAM_DECODER_SEARCH_FOR_METADATA && state != FLAC__STREAM_DECODER_READ_METADATA)
            break;
        const auto before = decoder->progress();
        if (! FLAC__stream_decoder_process_single (decoder->handle) || decoder->progress() == before)
            break;
    }
}

FlacInputReader::~FlacInputReader()
{
    // libFLAC's callbacks use the stream, which the base class deletes.
    decoder.reset();
}

bool FlacInputReader::restart()
{
    // Decoding that stopped on the way through (the end of what decodes,
    // when counting) says nothing about the next pass.
    decoder.reset();
    decoderStalled = false;
    frameStart = 0;
    frameLength = 0;
    nextFrameFailedChecksum = false;

    if (input == nullptr || ! input->setPosition (0))
        return false;

    decoder = std::make_unique<Decoder>();
    return decoder->handle != nullptr
           && FLAC__stream_decoder_init_stream (decoder->handle, &FlacCallbacks::read, nullptr, &FlacCallbacks::tell, nullptr,
                                                &FlacCallbacks::endOfStream, &FlacCallbacks::write, &FlacCallbacks::metadata,
                                                &FlacCallbacks::error, this)
                  == FLAC__STREAM_DECODER_INIT_STATUS_OK;
}

bool FlacInputReader::decodeNextFrame()
{
    if (decoder == nullptr || decoder->handle == nullptr)
        return false;

    frameStart += frameLength;
    frameLength = 0;

    for (int idle = 0; frameLength == 0;)
    {
        const auto state = FLAC__stream_decoder_get_state (decoder->handle);
        if (state == FLAC__STREAM_DECODER_END_OF_STREAM)
            return false;
        if (isFinal (state))
        {
            decoderStalled = true;
            return false;
        }

        const auto before = decoder->progress();
        const bool stepped = FLAC__stream_decoder_process_single (decoder->handle);
        if (frameLength > 0)
            break;

        const auto after = FLAC__stream_decoder_get_state (decoder->handle);
        if (after == FLAC__STREAM_DECODER_END_OF_STREAM)
            return false;
        if (! stepped || isFinal (after))
        {
            decoderStalled = true;
            return false;
        }

        idle = decoder->progress() == before ? idle + 1 : 0;
        if (idle >= stepsWithoutProgress)
        {
            decoderStalled = true;
            return false;
        }
    }
    return true;
}

juce::int64 FlacInputReader::countCleanSamples()
{
    if (! streamInfoRead)
        return 0;

    // From the top: libFLAC passes over the metadata again.
    cleanSamples = allSamples = 0;
    counting = true;
    if (restart())
        while (decodeNextFrame()) {}
    counting = false;

    if (streamInfoLength == 0)
        lengthInSamples = allSamples;
    const auto clean = cleanSamples;

    // The next read decodes from the top again.
    if (! restart())
        decoderStalled = true;
    return clean;
}

bool FlacInputReader::readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                                   juce::int64 startSampleInFile, int numSamples)
{
    if (! streamInfoRead)
        return false;

    // Backwards means decoding from the start again: never a seek.
    if (startSampleInFile < frameStart && ! restart())
    {
        decoderStalled = true;
        return false;
    }

    auto position = startSampleInFile;
    auto remaining = numSamples;
    auto offset = startOffsetInDestBuffer;

    while (remaining > 0)
    {
        const auto frameEnd = frameStart + frameLength;
        if (position >= frameStart && position < frameEnd)
        {
            const auto from = (size_t) (position - frameStart);
            const int count = (int) std::min<juce::int64> (remaining, frameEnd - position);
            for (int ch = 0; ch < std::min (numDestChannels, (int) numChannels); ++ch)
                if (destChannels[ch] != nullptr)
                    std::memcpy (destChannels[ch] + offset, frame[(size_t) ch].data() + from, (size_t) count * sizeof (int));
            position += count;
            remaining -= count;
            offset += count;
            continue;
        }

        if (! decodeNextFrame())
            break;
    }

    // Past the stream's end is silence, as with every reader of the framework.
    if (remaining > 0)
        for (int ch = 0; ch < numDestChannels; ++ch)
            if (destChannels[ch] != nullptr)
                std::fill (destChannels[ch] + offset, destChannels[ch] + offset + remaining, 0);

    return ! decoderStalled;
}

} // namespace janglebolt::render

#endif
