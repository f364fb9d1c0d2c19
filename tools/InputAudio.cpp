#include "InputAudio.h"

#include "FlacInputReader.h"
#include "InputFormats.h"
#include "WatchedInputStream.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <optional>

namespace janglebolt::render
{

namespace
{
    /** Whether frame `index` is in the file whole. Only for formats that
        store frames one after another at a fixed size (WAV, AIFF). */
    bool frameIsWhole (juce::AudioFormatReader& reader, WatchedInputStream& watcher, juce::int64 index)
    {
        int first = 0, second = 0;
        int* const destinations[] = { &first, &second };
        watcher.cameShort = false;
        return reader.read (destinations, (int) reader.numChannels, index, 1, false) && ! watcher.cameShort;
    }

    /** The whole frames present: the largest n whose frame n-1 reads whole.
        Frames sit at increasing offsets, so a binary search needs about 32
        one-frame reads even for a header that announces billions. */
    juce::int64 wholeFramesOfFixedSize (juce::AudioFormatReader& reader, WatchedInputStream& watcher, juce::int64 announced)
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

    enum class Container { none, wav, aiff, flac };

    /** The container a file claims to be, from its first bytes. The reader
        is chosen by it: offered to every reader in turn, a WAV or AIFF file
        whose header its own reader refuses would reach libFLAC, which
        searches a whole file for a FLAC stream and would take one found
        inside another file's chunk as the file's audio. */
    Container containerOf (const juce::File& file)
    {
        juce::FileInputStream in (file);
        unsigned char head[12] = {};
        if (! in.openedOk() || in.read (head, (int) sizeof (head)) < 4)
            return Container::none;

        const auto at = [&head] (int offset, const char* id) { return std::memcmp (head + offset, id, 4) == 0; };
        if ((at (0, "RIFF") || at (0, "RF64")) && at (8, "WAVE"))
            return Container::wav;
        if (at (0, "FORM") && (at (8, "AIFF") || at (8, "AIFC")))
            return Container::aiff;
        if (at (0, "fLaC"))
            return Container::flac;

        // Taggers put an ID3v2 tag in front of some FLAC files; the stream
        // must start right after it (or after its footer).
        if (std::memcmp (head, "ID3", 3) == 0 && (head[6] | head[7] | head[8] | head[9]) < 0x80)
        {
            const auto tagLength = 10 + (((juce::int64) head[6] << 21) | (head[7] << 14) | (head[8] << 7) | head[9]);
            const bool hasFooter = (head[5] & 0x10) != 0;
            for (const auto offset : { tagLength, tagLength + 10 })
            {
                char id[4] = {};
                if ((offset == tagLength || hasFooter) && in.setPosition (offset) && in.read (id, 4) == 4
                    && std::memcmp (id, "fLaC", 4) == 0)
                    return Container::flac;
            }
        }
        return Container::none;
    }

    const char* containerName (Container container)
    {
        return container == Container::wav ? "WAV" : container == Container::aiff ? "AIFF" : "FLAC";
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
            else if ((id == "bext" || id == "smpl" || id == "inst" || id == "INST" || id == "cue ")
                     && (juce::int64) length > in.getTotalLength() - in.getPosition())
            {
                // That reader allocates these chunks whole before it reads
                // them: a length beyond the file would ask for gigabytes.
                return juce::String (" is damaged: its WAV header cannot be read");
            }
            else if (id == "LIST" && (juce::int64) length > in.getTotalLength() - in.getPosition() && chunkId() == "adtl")
            {
                // That reader walks an adtl list's entries until the list's
                // end; at the file's end it reads nothing, never gets there
                // and never stops.
                return juce::String (" is damaged: its WAV header cannot be read");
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

namespace
{
    /** The same for an AIFF header. The framework's AIFF reader takes the
        counts of its marker and comment chunks from the file and reads that
        many entries, past the chunk's end and the file's, keeping three
        strings for each: a few bytes claiming 65535 comments cost a second,
        and a file of such chunks minutes. It also allocates an instrument
        chunk whole before reading it. The chunks are walked as that reader
        walks them. */
    std::optional<juce::String> aiffHeaderProblem (const juce::File& file)
    {
        juce::FileInputStream in (file);
        if (! in.openedOk())
            return std::nullopt;

        const auto chunkId = [&in] { char id[4] = {}; in.read (id, 4); return juce::String (id, 4); };
        if (chunkId() != "FORM")
            return std::nullopt;
        const auto formLength = in.readIntBigEndian();
        const auto end = in.getPosition() + formLength;
        if (const auto kind = chunkId(); kind != "AIFF" && kind != "AIFC")
            return std::nullopt;

        const juce::String damaged (" is damaged: its AIFF header cannot be read");
        bool hasVersion = false, hasData = false, hasCommon = false;

        while (in.getPosition() < end)
        {
            const auto id = chunkId();
            const auto length = (juce::uint32) in.readIntBigEndian();
            const auto chunkStart = in.getPosition();
            const auto chunkEnd = chunkStart + (juce::int64) length;

            if (id == "FVER")
            {
                hasVersion = true;
                if (const auto version = in.readIntBigEndian(); version != 0 && version != (int) 0xa2805140)
                    break; // where that reader stops reading the header
            }
            else if (id == "COMM")
            {
                hasCommon = true;
            }
            else if (id == "SSND")
            {
                hasData = true;
            }
            else if (id == "MARK" || id == "COMT")
            {
                // Each marker and each comment takes at least 8 bytes of
                // the chunk, and of the file.
                const auto count = (juce::uint16) in.readShortBigEndian();
                const auto held = std::min<juce::int64> (length, in.getTotalLength() - chunkStart);
                if (held < 2 || (juce::int64) count * 8 > held - 2)
                    return damaged;
            }
            else if (id == "INST")
            {
                if ((juce::int64) length > in.getTotalLength() - chunkStart)
                    return damaged;
            }
            else if (id != "basc" && id != "cate"
                     && ((hasVersion && hasData && hasCommon) || chunkEnd < in.getPosition() || in.isExhausted()))
            {
                break;
            }

            if (! in.setPosition (chunkEnd + (chunkEnd & 1)))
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

juce::String InputAudio::damageReport (const juce::File& input) const
{
    return input.getFullPathName() + " is damaged: its header announces " + describeSeconds ((double) announcedLength / sampleRate)
           + " s, it holds " + describeSeconds ((double) heldLength / sampleRate) + " s";
}

juce::Result InputAudio::read (juce::AudioBuffer<float>& buffer, int count, juce::int64 position)
{
    const bool done = reader != nullptr && reader->read (&buffer, 0, count, position, true, channels > 1);
    if (readingStalled != nullptr && readingStalled())
        return juce::Result::fail (file.getFullPathName() + " is damaged: reading it stopped making progress at "
                                   + describeSeconds ((double) position / sampleRate) + " s");
    if (! done)
        return juce::Result::fail ("reading " + file.getFullPathName() + " failed");
    return juce::Result::ok();
}

juce::Result openInputAudio (const juce::File& file, InputAudio& audio)
{
    audio = {};
    audio.file = file;
    const auto path = file.getFullPathName();

    if (! file.existsAsFile())
        return juce::Result::fail ("cannot read " + path + ": no such file");

    const auto container = containerOf (file);
    const auto notAudio = [&path] {
        return juce::Result::fail ("cannot read " + path + ": not a " + juce::String (inputFormatNames) + " audio file");
    };
    if (container == Container::none)
        return notAudio();
   #if ! JUCE_USE_FLAC
    if (container == Container::flac)
        return notAudio();
   #endif

    if (const auto problem = container == Container::wav ? wavHeaderProblem (file) : aiffHeaderProblem (file))
        return juce::Result::fail (path + *problem);

    auto stream = file.createInputStream();
    if (stream == nullptr)
        return juce::Result::fail ("cannot read " + path + ": " + juce::String (std::strerror (errno)));

    auto watcher = std::make_unique<WatchedInputStream> (std::move (stream), WatchedInputStream::budgetFor (file.getSize()));
    auto* watched = watcher.get();

   #if JUCE_USE_FLAC
    FlacInputReader* flac = nullptr;
   #endif
    switch (container)
    {
        case Container::wav:
            audio.reader.reset (juce::WavAudioFormat().createReaderFor (watcher.release(), true));
            break;
        case Container::aiff:
            audio.reader.reset (juce::AiffAudioFormat().createReaderFor (watcher.release(), true));
            break;
        case Container::flac:
        case Container::none:
           #if JUCE_USE_FLAC
            if (auto opened = std::make_unique<FlacInputReader> (watcher.release()); opened->opened())
            {
                flac = opened.get();
                audio.reader = std::move (opened);
            }
           #endif
            break;
    }

    if (audio.reader == nullptr)
        return juce::Result::fail (path + " is damaged: its " + containerName (container) + " header cannot be read");

   #if JUCE_USE_FLAC
    audio.readingStalled = [watched, flac] { return watched->overBudget || (flac != nullptr && flac->stalled()); };
   #else
    audio.readingStalled = [watched] { return watched->overBudget; };
   #endif

    auto& reader = *audio.reader;
    if (reader.numChannels < 1 || reader.numChannels > 2)
        return juce::Result::fail (path + " has " + juce::String (reader.numChannels) + " channels; only mono and stereo are supported");

    if (! (reader.sampleRate >= 1000.0 && reader.sampleRate <= 1536000.0))
        return juce::Result::fail (path + " has an unsupported sample rate of " + juce::String (reader.sampleRate) + " Hz");

    // The framework's WAV and AIFF readers decode 8, 16, 24 and 32-bit samples
    // only: other sizes would come out as silence, and a frame larger than
    // their read buffer never advances (a hang).
    if (const auto bits = reader.bitsPerSample; container != Container::flac && bits != 8 && bits != 16 && bits != 24 && bits != 32)
    {
        // The header's field has 16 bits; the AIFF reader reads it as signed.
        const auto headerBits = bits >= 0xffff0000u ? bits & 0xffffu : bits;
        return juce::Result::fail (path + " has an unsupported sample size of " + juce::String (headerBits) + " bits");
    }

    audio.sampleRate = reader.sampleRate;
    audio.channels = (int) reader.numChannels;

   #if JUCE_USE_FLAC
    if (flac != nullptr)
    {
        // FLAC frames vary in size and carry checksums, so what a FLAC file
        // holds is found by decoding it (this may also settle its length).
        const auto clean = flac->countCleanSamples();
        audio.announcedLength = std::max<juce::int64> (0, reader.lengthInSamples);
        audio.heldLength = std::min (audio.announcedLength, clean);
        return juce::Result::ok();
    }
   #endif

    audio.announcedLength = std::max<juce::int64> (0, reader.lengthInSamples);
    audio.heldLength = wholeFramesOfFixedSize (reader, *watched, audio.announcedLength);
    return juce::Result::ok();
}

} // namespace janglebolt::render
