#include "InputAudio.h"

#include "InputFormats.h"

#if JUCE_USE_FLAC
 #include <FLAC/stream_decoder.h>
#endif

#include <cerrno>
#include <cmath>
#include <cstring>
#include <optional>

namespace janglebolt::render
{

namespace
{
    /** Passes reads through and remembers whether one came back short, which
        is how a read past the file's end shows: the readers fill the rest
        with zeros and report success. */
    class ShortReadWatcher final : public juce::InputStream
    {
    public:
        explicit ShortReadWatcher (std::unique_ptr<juce::InputStream> sourceStream)
            : source (std::move (sourceStream)) {}

        juce::int64 getTotalLength() override { return source->getTotalLength(); }
        bool isExhausted() override { return source->isExhausted(); }
        juce::int64 getPosition() override { return source->getPosition(); }
        bool setPosition (juce::int64 position) override { return source->setPosition (position); }

        int read (void* destination, int bytes) override
        {
            const int got = source->read (destination, bytes);
            if (got < bytes)
                cameShort = true;
            return got;
        }

        bool cameShort = false;

    private:
        std::unique_ptr<juce::InputStream> source;
    };

    /** Whether frame `index` is in the file whole. Only for formats that
        store frames one after another at a fixed size (WAV, AIFF). */
    bool frameIsWhole (juce::AudioFormatReader& reader, ShortReadWatcher& watcher, juce::int64 index)
    {
        int first = 0, second = 0;
        int* const destinations[] = { &first, &second };
        watcher.cameShort = false;
        return reader.read (destinations, (int) reader.numChannels, index, 1, false) && ! watcher.cameShort;
    }

    /** The whole frames present: the largest n whose frame n-1 reads whole.
        Frames sit at increasing offsets, so a binary search needs about 32
        one-frame reads even for a header that announces billions. */
    juce::int64 wholeFramesOfFixedSize (juce::AudioFormatReader& reader, ShortReadWatcher& watcher, juce::int64 announced)
    {
        if (announced <= 0 || frameIsWhole (reader, watcher, announced - 1))
            return std::max<juce::int64> (0, announced);

        juce::int64 low = 0, high = announced - 1; // frames below low are whole, frame high is not
        while (low < high)
        {
            const auto middle = low + (high - low) / 2;
            if (frameIsWhole (reader, watcher, middle))
                low = middle + 1;
            else
                high = middle;
        }
        return low;
    }

#if JUCE_USE_FLAC
    /** FLAC frames vary in size and carry checksums, so what a FLAC file holds
        is found by decoding it: the samples of every frame that decodes
        cleanly. A frame that fails its checksum is decoded as silence by
        libFLAC; it is not counted. */
    struct FlacCount
    {
        juce::int64 samples = 0;
        bool nextFrameIsBad = false;

        static FLAC__StreamDecoderWriteStatus write (const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                                     const FLAC__int32* const*, void* context)
        {
            auto& count = *static_cast<FlacCount*> (context);
            if (! count.nextFrameIsBad)
                count.samples += (juce::int64) frame->header.blocksize;
            count.nextFrameIsBad = false;
            return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
        }

        static void error (const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus status, void* context)
        {
            if (status == FLAC__STREAM_DECODER_ERROR_STATUS_FRAME_CRC_MISMATCH)
                static_cast<FlacCount*> (context)->nextFrameIsBad = true;
        }
    };

    juce::int64 decodableFlacSamples (const juce::File& file)
    {
        std::unique_ptr<FLAC__StreamDecoder, decltype (&FLAC__stream_decoder_delete)> decoder (FLAC__stream_decoder_new(),
                                                                                              &FLAC__stream_decoder_delete);
        if (decoder == nullptr)
            return 0;

        FlacCount count;
        if (FLAC__stream_decoder_init_file (decoder.get(), file.getFullPathName().toRawUTF8(), &FlacCount::write,
                                            nullptr, &FlacCount::error, &count)
            != FLAC__STREAM_DECODER_INIT_STATUS_OK)
            return 0;

        FLAC__stream_decoder_process_until_end_of_stream (decoder.get());
        FLAC__stream_decoder_finish (decoder.get());
        return count.samples;
    }
#endif

    /** The container a file claims to be, from its first bytes; empty when
        it claims none. Lets a cut or broken header be told from a file that
        is not audio at all. */
    juce::String claimedFormat (const juce::File& file)
    {
        juce::FileInputStream in (file);
        char head[12] = {};
        if (! in.openedOk() || in.read (head, (int) sizeof (head)) < 4)
            return {};

        const juce::String riff (head, 4), kind (head + 8, 4);
        if ((riff == "RIFF" || riff == "RF64") && kind == "WAVE")
            return "WAV";
        if (riff == "FORM" && (kind == "AIFF" || kind == "AIFC"))
            return "AIFF";
        if (riff == "fLaC")
            return "FLAC";
        return {};
    }
} // namespace

namespace
{
    /** What is wrong with a WAV header that the framework's reader must not
        see, in words that follow the file's path; nothing when the file is
        not WAV or its header is safe to read. That reader builds a speaker
        layout for every channel a format chunk claims (a damaged one claims
        thousands), and it adds RF64's 64-bit sizes to positions unchecked.
        The chunks are walked as that reader walks them, and every format
        chunk counts, because it reads each one it meets. */
    std::optional<juce::String> wavHeaderProblem (const juce::File& file)
    {
        juce::FileInputStream in (file);
        if (! in.openedOk())
            return std::nullopt;

        const auto chunkId = [&in] { char id[4] = {}; in.read (id, 4); return juce::String (id, 4); };
        const auto first = chunkId();
        const bool rf64 = first == "RF64";
        if (first != "RIFF" && ! rf64)
            return std::nullopt;

        juce::uint64 end = 0;
        juce::int64 rf64DataLength = 0;
        const auto riffLength = (juce::uint64) (juce::uint32) in.readInt();
        const auto riffStart = (juce::uint64) in.getPosition();
        if (! rf64)
            end = riffLength + riffStart;
        if (chunkId() != "WAVE")
            return std::nullopt;

        if (rf64)
        {
            if (chunkId() != "ds64")
                return std::nullopt;
            const auto length = (juce::uint32) in.readInt();
            if (length < 28)
                return std::nullopt;
            const auto chunkEnd = in.getPosition() + (juce::int64) length + (length & 1);
            const auto riff64 = in.readInt64();
            rf64DataLength = in.readInt64();
            // No file holds 2^62 bytes; sizes past that are damage, and would overflow.
            constexpr juce::int64 largestSize = (juce::int64) 1 << 62;
            if (riff64 < 0 || riff64 > largestSize || rf64DataLength < 0 || rf64DataLength > largestSize)
                return juce::String (" is damaged: its WAV header cannot be read");
            end = (juce::uint64) riff64 + riffStart;
            in.setPosition (chunkEnd);
        }

        while ((juce::uint64) in.getPosition() < end && ! in.isExhausted())
        {
            const auto id = chunkId();
            const auto length = (juce::uint32) in.readInt();
            auto chunkEnd = in.getPosition() + (juce::int64) length + (length & 1);

            if (id == "fmt ")
            {
                in.skipNextBytes (2); // the format tag
                const int channels = (juce::uint16) in.readShort();
                if (channels < 1 || channels > 2)
                    return " has " + juce::String (channels) + " channels; only mono and stereo are supported";
            }
            else if (id == "data" && rf64 && rf64DataLength > 0)
            {
                chunkEnd = in.getPosition() + rf64DataLength + (rf64DataLength & 1);
            }

            if (! in.setPosition (chunkEnd))
                break;
        }
        return std::nullopt;
    }
} // namespace

juce::String describeSeconds (double seconds)
{
    if (seconds <= 0.0)
        return "0";
    if (seconds < 0.001)
        return juce::String (seconds, 1 - (int) std::floor (std::log10 (seconds)));
    if (seconds >= 10.0)
        return juce::String (seconds, 1);

    // Three decimals without the trailing zeros, but always one: "4.0", "0.005", "1.25".
    auto text = juce::String (seconds, 3);
    while (text.endsWithChar ('0') && ! text.fromLastOccurrenceOf (".", false, false).equalsIgnoreCase ("0"))
        text = text.dropLastCharacters (1);
    return text;
}

juce::String InputAudio::damageReport (const juce::File& file) const
{
    return file.getFullPathName() + " is damaged: its header announces " + describeSeconds ((double) announcedLength / sampleRate)
           + " s, it holds " + describeSeconds ((double) heldLength / sampleRate) + " s";
}

juce::Result openInputAudio (const juce::File& file, InputAudio& audio)
{
    audio = {};
    const auto path = file.getFullPathName();

    if (! file.existsAsFile())
        return juce::Result::fail ("cannot read " + path + ": no such file");

    if (const auto problem = wavHeaderProblem (file))
        return juce::Result::fail (path + *problem);

    auto stream = file.createInputStream();
    if (stream == nullptr)
        return juce::Result::fail ("cannot read " + path + ": " + juce::String (std::strerror (errno)));

    auto watcher = std::make_unique<ShortReadWatcher> (std::move (stream));
    auto* watched = watcher.get();

    juce::AudioFormatManager formats;
    formats.registerFormat (new juce::WavAudioFormat(), true);
    formats.registerFormat (new juce::AiffAudioFormat(), false);
   #if JUCE_USE_FLAC
    formats.registerFormat (new juce::FlacAudioFormat(), false);
   #endif
    audio.reader.reset (formats.createReaderFor (std::move (watcher)));

    if (audio.reader == nullptr)
    {
        if (const auto claimed = claimedFormat (file); claimed.isNotEmpty())
            return juce::Result::fail (path + " is damaged: its " + claimed + " header cannot be read");
        return juce::Result::fail ("cannot read " + path + ": not a " + juce::String (inputFormatNames) + " audio file");
    }

    auto& reader = *audio.reader;
    if (reader.numChannels < 1 || reader.numChannels > 2)
        return juce::Result::fail (path + " has " + juce::String (reader.numChannels) + " channels; only mono and stereo are supported");

    if (! (reader.sampleRate >= 1000.0 && reader.sampleRate <= 1536000.0))
        return juce::Result::fail (path + " has an unsupported sample rate of " + juce::String (reader.sampleRate) + " Hz");

   #if JUCE_USE_FLAC
    const bool isFlac = reader.getFormatName() == juce::FlacAudioFormat().getFormatName();
   #else
    const bool isFlac = false;
   #endif

    // The framework's WAV and AIFF readers decode 8, 16, 24 and 32-bit samples
    // only: other sizes would come out as silence, and a frame larger than
    // their read buffer never advances (a hang).
    if (const auto bits = reader.bitsPerSample; ! isFlac && bits != 8 && bits != 16 && bits != 24 && bits != 32)
    {
        // The header's field has 16 bits; the AIFF reader reads it as signed.
        const auto headerBits = bits >= 0xffff0000u ? bits & 0xffffu : bits;
        return juce::Result::fail (path + " has an unsupported sample size of " + juce::String (headerBits) + " bits");
    }

    audio.sampleRate = reader.sampleRate;
    audio.channels = (int) reader.numChannels;
    audio.announcedLength = std::max<juce::int64> (0, reader.lengthInSamples);

   #if JUCE_USE_FLAC
    if (isFlac)
        audio.heldLength = std::min (audio.announcedLength, decodableFlacSamples (file));
    else
   #endif
        audio.heldLength = wholeFramesOfFixedSize (reader, *watched, audio.announcedLength);

    return juce::Result::ok();
}

} // namespace janglebolt::render
