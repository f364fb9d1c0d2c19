// How the renderer reads its input files, below the command line: the FLAC
// reader of our own gives the framework reader's samples for sound files, a
// file's reader is chosen by the file's own signature, and every read ends,
// whatever the stream underneath does.

#include "FlacInputReader.h"
#include "InputAudio.h"
#include "WatchedInputStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

using namespace janglebolt::render;

namespace
{
juce::AudioBuffer<float> noisyTone (int channels, int frames)
{
    juce::AudioBuffer<float> buffer (channels, frames);
    juce::Random random (11);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < frames; ++i)
            buffer.setSample (ch, i, 0.6f * std::sin (0.013f * (float) i * (float) (ch + 1)) + 0.2f * (random.nextFloat() - 0.5f));
    return buffer;
}

juce::MemoryBlock flacBytes (const juce::AudioBuffer<float>& audio, int bits, double rate = 44100.0)
{
    juce::MemoryBlock result;
    juce::FlacAudioFormat flac;
    std::unique_ptr<juce::AudioFormatWriter> writer (flac.createWriterFor (new juce::MemoryOutputStream (result, false), rate,
                                                                           (unsigned) audio.getNumChannels(), bits, {}, 0));
    EXPECT_NE (writer, nullptr);
    if (writer != nullptr)
        writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
    writer.reset();
    return result;
}

/** Every sample as the reader's integers, read in blocks of `block`. */
std::vector<std::vector<int>> readAll (juce::AudioFormatReader& reader, juce::int64 frames, int block)
{
    std::vector<std::vector<int>> channels (reader.numChannels, std::vector<int> ((size_t) frames));
    for (juce::int64 position = 0; position < frames; position += block)
    {
        const int count = (int) std::min<juce::int64> (block, frames - position);
        std::vector<int*> destinations;
        for (auto& channel : channels)
            destinations.push_back (channel.data() + position);
        EXPECT_TRUE (reader.read (destinations.data(), (int) destinations.size(), position, count, false));
    }
    return channels;
}

/** Gives the first `limit` bytes of a block and then nothing, while claiming
    to be neither at its end nor shorter: the behaviour that held libFLAC
    for ever behind the framework's FLAC reader. */
class StreamThatStopsGiving final : public juce::InputStream
{
public:
    StreamThatStopsGiving (const juce::MemoryBlock& bytes, size_t giveUpAt) : data (bytes), limit (giveUpAt) {}

    juce::int64 getTotalLength() override { return (juce::int64) data.getSize(); }
    bool isExhausted() override { return false; }
    juce::int64 getPosition() override { return position; }
    bool setPosition (juce::int64 newPosition) override
    {
        position = newPosition;
        return true;
    }
    int read (void* destination, int bytes) override
    {
        const auto available = (juce::int64) std::min (limit, data.getSize()) - position;
        const int count = (int) juce::jlimit<juce::int64> (0, bytes, available);
        if (count > 0)
            std::memcpy (destination, static_cast<const char*> (data.getData()) + position, (size_t) count);
        position += count;
        ++reads;
        return count;
    }

    int reads = 0;

private:
    juce::MemoryBlock data;
    size_t limit;
    juce::int64 position = 0;
};

class InputReading : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = juce::File::createTempFile ("input-reading");
        ASSERT_TRUE (folder.createDirectory());
    }
    void TearDown() override { folder.deleteRecursively(); }

    juce::File write (const juce::String& name, const juce::MemoryBlock& bytes)
    {
        const auto file = folder.getChildFile (name);
        EXPECT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
        return file;
    }

    juce::File folder;
};
} // namespace

TEST (FlacInput, ReadsEverySampleAsTheFrameworksReaderDoes)
{
    struct Case
    {
        int channels, bits, frames, block;
    };
    // Blocks smaller, larger and not a divisor of the encoder's 4096-sample frames.
    for (const auto& c : { Case { 2, 16, 20000, 512 }, Case { 1, 24, 9000, 5000 }, Case { 2, 24, 4096 * 3, 4096 },
                           Case { 1, 16, 777, 100 } })
    {
        SCOPED_TRACE (juce::String (c.channels) + " channels, " + juce::String (c.bits) + " bits, blocks of " + juce::String (c.block));
        const auto bytes = flacBytes (noisyTone (c.channels, c.frames), c.bits);

        FlacInputReader ours (new juce::MemoryInputStream (bytes, false));
        ASSERT_TRUE (ours.opened());
        juce::FlacAudioFormat flac;
        std::unique_ptr<juce::AudioFormatReader> theirs (flac.createReaderFor (new juce::MemoryInputStream (bytes, false), true));
        ASSERT_NE (theirs, nullptr);

        EXPECT_EQ (ours.sampleRate, theirs->sampleRate);
        EXPECT_EQ (ours.numChannels, theirs->numChannels);
        EXPECT_EQ (ours.bitsPerSample, theirs->bitsPerSample);
        EXPECT_EQ (ours.lengthInSamples, c.frames);
        EXPECT_EQ (ours.countCleanSamples(), c.frames);

        const auto mine = readAll (ours, c.frames, c.block), framework = readAll (*theirs, c.frames, c.block);
        for (size_t ch = 0; ch < mine.size(); ++ch)
        {
            const auto differs = std::mismatch (mine[ch].begin(), mine[ch].end(), framework[ch].begin());
            EXPECT_EQ (differs.first, mine[ch].end()) << "channel " << ch << " differs from sample " << (differs.first - mine[ch].begin());
        }
        EXPECT_FALSE (ours.stalled());
    }
}

TEST (FlacInput, AReadBeforeItsPositionDecodesAgainFromTheStart)
{
    const int frames = 15000;
    const auto bytes = flacBytes (noisyTone (2, frames), 16);
    FlacInputReader reader (new juce::MemoryInputStream (bytes, false));
    ASSERT_TRUE (reader.opened());
    const auto whole = readAll (reader, frames, frames);

    // Out of order, across frame boundaries and back to the start.
    for (const juce::int64 start : { 12000, 300, 8190, 0, 4095 })
    {
        SCOPED_TRACE (start);
        std::vector<int> left (700), right (700);
        int* destinations[] = { left.data(), right.data() };
        ASSERT_TRUE (reader.read (destinations, 2, start, 700, false));
        for (int i = 0; i < 700; ++i)
        {
            ASSERT_EQ (left[(size_t) i], whole[0][(size_t) (start + i)]) << i;
            ASSERT_EQ (right[(size_t) i], whole[1][(size_t) (start + i)]) << i;
        }
    }
}

TEST (FlacInput, EndsOnAStreamThatStopsGivingAndNeverSaysItEnded)
{
    const int frames = 40000;
    const auto bytes = flacBytes (noisyTone (2, frames), 16);

    for (const size_t limit : { bytes.getSize() / 3, bytes.getSize() / 2, bytes.getSize() - 10 })
    {
        SCOPED_TRACE ((int) limit);
        auto* stream = new StreamThatStopsGiving (bytes, limit);
        FlacInputReader reader (stream);
        ASSERT_TRUE (reader.opened());

        // The frames the stream gave decode; after them comes silence, and
        // the reads end instead of waiting for bytes that never come.
        const auto clean = reader.countCleanSamples();
        EXPECT_GT (clean, 0);
        EXPECT_LT (clean, frames);
        const auto samples = readAll (reader, frames, 4096);
        EXPECT_FALSE (reader.stalled());
        for (const auto& channel : samples)
        {
            EXPECT_NE (std::count (channel.begin(), channel.begin() + clean, 0), clean);
            EXPECT_EQ (std::count (channel.begin() + clean, channel.end(), 0), frames - clean);
        }
        EXPECT_LT (stream->reads, 1000);
    }
}

TEST (WatchedInput, GivesNothingOnceItsReadersHaveReadTheirBudget)
{
    juce::MemoryBlock bytes (1000);
    WatchedInputStream stream (std::make_unique<juce::MemoryInputStream> (bytes, false), 2500);
    char buffer[1000];

    // A reader going round in circles over the same bytes.
    EXPECT_EQ (stream.read (buffer, 1000), 1000);
    ASSERT_TRUE (stream.setPosition (0));
    EXPECT_EQ (stream.read (buffer, 1000), 1000);
    EXPECT_FALSE (stream.overBudget);
    ASSERT_TRUE (stream.setPosition (0));
    EXPECT_EQ (stream.read (buffer, 1000), 0);

    EXPECT_TRUE (stream.overBudget);
    EXPECT_TRUE (stream.isExhausted());
    EXPECT_FALSE (stream.setPosition (0));
    EXPECT_EQ (stream.read (buffer, 10), 0);

    // Rendering a file reads it once, its checks once more: well inside.
    EXPECT_GE (WatchedInputStream::budgetFor (1 << 30), 8 * ((juce::int64) 1 << 30));
}

TEST (WatchedInput, EndsAReaderThatWaitsAtTheEndOfTheFile)
{
    // A WAV file whose list of cue labels claims 2 GB: the framework's reader
    // walks the list until its end, reading nothing at the file's end and
    // never getting there. Behind the guard it ends, whatever it concludes.
    juce::MemoryOutputStream out;
    out.write ("RIFF", 4);
    out.writeInt (0x7fffffff);
    out.write ("WAVEfmt ", 8);
    out.writeInt (16);
    for (const short field : { 1, 1 })
        out.writeShort (field);
    out.writeInt (44100);
    out.writeInt (88200);
    out.writeShort (2);
    out.writeShort (16);
    out.write ("data", 4);
    out.writeInt (200);
    out.writeRepeatedByte (1, 200);
    out.write ("LIST", 4);
    out.writeInt (0x7ffffff0);
    out.write ("adtl", 4);
    const auto bytes = out.getMemoryBlock();

    auto* stream = new WatchedInputStream (std::make_unique<juce::MemoryInputStream> (bytes, false),
                                           WatchedInputStream::budgetFor ((juce::int64) bytes.getSize()));
    std::unique_ptr<juce::AudioFormatReader> reader (juce::WavAudioFormat().createReaderFor (stream, false));
    EXPECT_TRUE (stream->overBudget);
    EXPECT_TRUE (stream->isExhausted());
    EXPECT_GT (stream->getPosition(), (juce::int64) 1 << 32);
    if (reader == nullptr)
        delete stream;
}

TEST_F (InputReading, AReadThatTheGuardEndsFailsNamingTheFileAndWhereItStopped)
{
    // A sound file, and a guard that lets its reader have a tenth of it: as
    // if the reader had gone round in circles.
    juce::MemoryBlock wavBytes;
    {
        std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (
            new juce::MemoryOutputStream (wavBytes, false), 44100.0, 2, 16, {}, 0));
        ASSERT_NE (writer, nullptr);
        const auto tone = noisyTone (2, 44100);
        writer->writeFromAudioSampleBuffer (tone, 0, tone.getNumSamples());
    }
    const auto file = write ("guarded.wav", wavBytes);

    InputAudio audio;
    audio.file = file;
    audio.sampleRate = 44100.0;
    audio.channels = 2;
    auto* stream = new WatchedInputStream (file.createInputStream(), (juce::int64) wavBytes.getSize() / 10);
    audio.reader.reset (juce::WavAudioFormat().createReaderFor (stream, true));
    ASSERT_NE (audio.reader, nullptr);
    audio.readingStalled = [stream] { return stream->overBudget; };

    juce::AudioBuffer<float> block (2, 4096);
    juce::Result result = juce::Result::ok();
    juce::int64 position = 0;
    for (; position < 44100 && result.wasOk(); position += 4096)
        result = audio.read (block, 4096, position);

    ASSERT_TRUE (result.failed());
    EXPECT_EQ (result.getErrorMessage(), file.getFullPathName() + " is damaged: reading it stopped making progress at 0.093 s");
}

TEST_F (InputReading, TheReaderIsChosenByTheFilesOwnSignature)
{
    const auto flac = flacBytes (noisyTone (1, 3000), 16);
    juce::WavAudioFormat wavFormat;

    // A RIFF file whose format chunk no reader takes, with a FLAC stream in a
    // later chunk: it is a damaged WAV file, not that FLAC stream.
    juce::MemoryOutputStream brokenWav;
    brokenWav.write ("RIFF", 4);
    brokenWav.writeInt ((int) (4 + 24 + 8 + flac.getSize()));
    brokenWav.write ("WAVEfmt ", 8);
    brokenWav.writeInt (16);
    for (const short field : { 1, 2 })
        brokenWav.writeShort (field);
    brokenWav.writeInt (44100);
    brokenWav.writeInt (0);
    brokenWav.writeShort (0); // no bytes per frame
    brokenWav.writeShort (0); // no bits per sample
    brokenWav.write ("junk", 4);
    brokenWav.writeInt ((int) flac.getSize());
    brokenWav << flac;

    juce::MemoryBlock behindGarbage ("not audio at all", 16);
    behindGarbage.append (flac.getData(), flac.getSize());

    // An ID3v2 tag of 20 bytes in front of the FLAC stream, as taggers write.
    juce::MemoryBlock tagged ("ID3\x04\x00\x00\x00\x00\x00\x14", 10);
    juce::MemoryBlock padding (20, true);
    tagged.append (padding.getData(), padding.getSize());
    tagged.append (flac.getData(), flac.getSize());

    struct Case
    {
        const char* name;
        juce::MemoryBlock bytes;
        const char* message; // after the path; empty when it opens
    };
    const std::vector<Case> cases {
        { "flac-inside-a-broken-wav.wav", brokenWav.getMemoryBlock(), " is damaged: its WAV header cannot be read" },
        { "flac-behind-garbage.flac", behindGarbage, ": not a WAV, AIFF or FLAC audio file" },
        { "id3-tagged.flac", tagged, "" },
        { "plain.flac", flac, "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = write (c.name, c.bytes);
        InputAudio audio;
        const auto opened = openInputAudio (file, audio);
        if (juce::String (c.message).isEmpty())
        {
            ASSERT_TRUE (opened.wasOk()) << opened.getErrorMessage();
            EXPECT_EQ (audio.heldLength, 3000);
            EXPECT_FALSE (audio.isDamaged());
            juce::AudioBuffer<float> block (1, 3000);
            EXPECT_TRUE (audio.read (block, 3000, 0).wasOk());
            EXPECT_GT (block.getMagnitude (0, 0, 3000), 0.5f);
        }
        else
        {
            ASSERT_TRUE (opened.failed());
            EXPECT_TRUE (opened.getErrorMessage().contains (file.getFullPathName() + c.message)) << opened.getErrorMessage();
        }
    }
}
