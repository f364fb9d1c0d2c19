// Damaged input files as users receive them: cut by an interrupted copy,
// with headers that announce more than the file holds, or not audio at all.
// Each must be refused with a message that says what is wrong, and with
// --accept-damaged render exactly what the file holds, never more.

#include "RenderToolSupport.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>

using namespace rendertool;

namespace
{
constexpr double rate = 44100.0;

/** 16-bit samples of a tone with a little noise, interleaved. */
std::vector<int16_t> toneSamples (int channels, int frames)
{
    std::vector<int16_t> samples;
    juce::Random random (7);
    for (int i = 0; i < frames; ++i)
        for (int ch = 0; ch < channels; ++ch)
            samples.push_back ((int16_t) (9000.0 * std::sin (0.031 * i + ch) + random.nextInt ({ -800, 800 })));
    return samples;
}

/** A WAV file written byte by byte, so that its header can lie: 16-bit PCM,
    or 32-bit float with formatTag 3. */
juce::MemoryBlock wavBytes (int channels, int frames, int64_t declaredDataBytes = -1, uint32_t sampleRate = 44100,
                            int bits = 16, int formatTag = 1)
{
    juce::MemoryOutputStream out;
    const int bytesPerFrame = channels * bits / 8;
    const auto samples = toneSamples (channels, frames);
    const auto dataBytes = (uint32_t) (declaredDataBytes >= 0 ? declaredDataBytes : (int64_t) frames * bytesPerFrame);

    out.write ("RIFF", 4);
    out.writeInt ((int) (36 + (uint32_t) frames * (uint32_t) bytesPerFrame));
    out.write ("WAVEfmt ", 8);
    out.writeInt (16);
    out.writeShort ((short) formatTag);
    out.writeShort ((short) channels);
    out.writeInt ((int) sampleRate);
    out.writeInt ((int) (sampleRate * (uint32_t) bytesPerFrame));
    out.writeShort ((short) bytesPerFrame);
    out.writeShort ((short) bits);
    out.write ("data", 4);
    out.writeInt ((int) dataBytes);
    for (const auto sample : samples)
    {
        if (bits == 32)
            out.writeFloat ((float) sample / 32768.0f);
        else
            out.writeShort (sample);
    }
    return out.getMemoryBlock();
}

/** A mono WAV file with a second, extensible format chunk after the first
    that claims this many channels: the framework's reader reads every
    format chunk it meets, the last one winning. */
juce::MemoryBlock withSecondFormatChunk (int claimedChannels)
{
    const auto plain = wavBytes (1, 100);
    juce::MemoryOutputStream out;
    out.write (plain.getData(), 36); // RIFF header and the first format chunk
    out.write ("fmt ", 4);
    out.writeInt (40);
    out.writeShort ((short) 0xfffe);
    out.writeShort ((short) claimedChannels);
    out.writeInt (44100);
    out.writeInt (44100 * 2 * claimedChannels);
    out.writeShort ((short) (2 * claimedChannels));
    out.writeShort (16);
    out.writeShort (22);   // extension size
    out.writeShort (16);   // valid bits
    out.writeInt (0x3);    // channel mask: front left and right
    out.write ("\x01\x00\x00\x00\x00\x00\x10\x00\x80\x00\x00\xaa\x00\x38\x9b\x71", 16); // PCM
    out.write (static_cast<const char*> (plain.getData()) + 36, plain.getSize() - 36);
    auto bytes = out.getMemoryBlock();
    const auto riffSize = (uint32_t) bytes.getSize() - 8;
    bytes.copyFrom (&riffSize, 4, 4);
    return bytes;
}

/** An RF64 file whose 64-bit sizes are far beyond any file. */
juce::MemoryBlock rf64WithHugeSizes()
{
    const auto plain = wavBytes (2, 100);
    juce::MemoryOutputStream out;
    out.write ("RF64", 4);
    out.writeInt (-1);
    out.write ("WAVEds64", 8);
    out.writeInt (28);
    out.writeInt64 (std::numeric_limits<juce::int64>::max()); // RIFF size
    out.writeInt64 (std::numeric_limits<juce::int64>::max()); // data size
    out.writeInt64 (100);                                     // frames
    out.writeInt (0);                                         // table length
    out.write (static_cast<const char*> (plain.getData()) + 12, plain.getSize() - 12);
    return out.getMemoryBlock();
}

/** An AIFF file with a chunk inserted after its COMM chunk. */
juce::MemoryBlock aiffWithChunkAfterCommon (const juce::MemoryBlock& bytes, const char* id, const juce::MemoryBlock& body,
                                           uint32_t declaredLength)
{
    const auto* data = static_cast<const char*> (bytes.getData());
    size_t common = 12;
    while (common + 8 < bytes.getSize() && std::memcmp (data + common, "COMM", 4) != 0)
        ++common;
    const auto commonLength = juce::ByteOrder::bigEndianInt (data + common + 4);
    const auto insertAt = common + 8 + commonLength + (commonLength & 1);

    juce::MemoryOutputStream out;
    out.write (data, insertAt);
    out.write (id, 4);
    out.writeIntBigEndian ((int) declaredLength);
    out << body;
    if ((body.getSize() & 1) != 0)
        out.writeByte (0);
    out.write (data + insertAt, bytes.getSize() - insertAt);
    auto result = out.getMemoryBlock();
    const auto formLength = juce::ByteOrder::swapIfLittleEndian ((uint32_t) result.getSize() - 8);
    result.copyFrom (&formLength, 4, 4);
    return result;
}

/** A WAV file with a chunk inserted after its format chunk. */
juce::MemoryBlock wavWithChunkAfterFormat (const juce::MemoryBlock& bytes, const char* id, const juce::MemoryBlock& body,
                                           uint32_t declaredLength)
{
    juce::MemoryOutputStream out;
    out.write (bytes.getData(), 36);
    out.write (id, 4);
    out.writeInt ((int) declaredLength);
    out << body;
    out.write (static_cast<const char*> (bytes.getData()) + 36, bytes.getSize() - 36);
    auto result = out.getMemoryBlock();
    const auto riffLength = (uint32_t) result.getSize() - 8;
    result.copyFrom (&riffLength, 4, 4);
    return result;
}

/** An AIFF file whose COMM chunk claims another sample size. */
juce::MemoryBlock aiffWithSampleSize (juce::MemoryBlock bytes, int bits)
{
    const auto* data = static_cast<const char*> (bytes.getData());
    for (size_t i = 12; i + 16 < bytes.getSize(); ++i)
    {
        if (std::memcmp (data + i, "COMM", 4) == 0)
        {
            // COMM: size, channels (2), frames (4), then the sample size.
            const char bigEndian[2] = { (char) ((bits >> 8) & 0xff), (char) (bits & 0xff) };
            bytes.copyFrom (bigEndian, i + 14, 2);
            break;
        }
    }
    return bytes;
}

juce::MemoryBlock firstBytes (const juce::MemoryBlock& block, size_t count)
{
    return { block.getData(), std::min (count, block.getSize()) };
}

juce::AudioBuffer<float> toneBuffer (int channels, int frames)
{
    const auto samples = toneSamples (channels, frames);
    juce::AudioBuffer<float> buffer (channels, frames);
    for (int i = 0; i < frames; ++i)
        for (int ch = 0; ch < channels; ++ch)
            buffer.setSample (ch, i, (float) samples[(size_t) (i * channels + ch)] / 32768.0f);
    return buffer;
}

juce::MemoryBlock encoded (juce::AudioFormat& format, const juce::AudioBuffer<float>& audio)
{
    // The writer completes the header when it is destroyed, into this block.
    juce::MemoryBlock result;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format.createWriterFor (new juce::MemoryOutputStream (result, false), rate, (unsigned) audio.getNumChannels(), 16, {}, 0));
    if (writer != nullptr)
        writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
    writer.reset();
    return result;
}

struct InputCase
{
    const char* fileName;
    juce::MemoryBlock bytes;
    /** What the refusal says after the file's path; empty for a file that renders. */
    const char* message;
    /** Frames rendered with --accept-damaged; -1 when even then it is refused. */
    int heldFrames;
};

std::vector<InputCase> inputCases()
{
    const auto halfSecond = wavBytes (2, 22050);
    juce::WavAudioFormat wav;
    juce::AiffAudioFormat aiff;
    juce::FlacAudioFormat flac;
    const auto aiffBytes = encoded (aiff, toneBuffer (2, 22050));
    const auto flacBytes = encoded (flac, toneBuffer (2, 44100));
    // A stream written without knowing its length: STREAMINFO's 36-bit total is 0.
    auto flacLengthUnknown = flacBytes;
    auto* streamInfo = static_cast<uint8_t*> (flacLengthUnknown.getData()) + 8;
    streamInfo[13] &= 0xf0;
    std::fill (streamInfo + 14, streamInfo + 18, (uint8_t) 0);

    juce::MemoryBlock oddByteCount = wavBytes (2, 1000, 4001);
    oddByteCount.append ("\0\0", 2); // the odd byte, then RIFF's pad byte

    return {
        { "header-cut.wav", firstBytes (halfSecond, 30), " is damaged: its WAV header cannot be read", -1 },
        // 1000 bytes: the 44-byte header and 239 whole stereo frames.
        { "data-cut.wav", firstBytes (halfSecond, 1000), " is damaged: its header announces 0.5 s, it holds 0.005 s", 239 },
        { "size-larger-than-file.wav", wavBytes (2, 22050, 44100 * 4), " is damaged: its header announces 1.0 s, it holds 0.5 s", 22050 },
        // 84 bytes announcing about 4 GB of data: 10 mono frames held.
        { "huge-size.wav", wavBytes (1, 10, 0xfffffff0, 44100, 32, 3),
          " is damaged: its header announces 24347.9 s, it holds 0.00023 s", 10 },
        { "cut-in-a-frame.wav", firstBytes (wavBytes (2, 1000), 44 + 500 * 4 + 3),
          " is damaged: its header announces 0.023 s, it holds 0.011 s", 500 },
        { "odd-byte-count.wav", oddByteCount, "", 1000 },
        { "no-channels.wav", wavBytes (0, 100), " has 0 channels; only mono and stereo are supported", -1 },
        { "absurd-rate.wav", wavBytes (2, 100, -1, 1), " has an unsupported sample rate of 1 Hz", -1 },
        { "no-audio.wav", wavBytes (2, 0), " holds no audio", -1 },
        { "aiff-data-cut.aiff", firstBytes (aiffBytes, 1000), " is damaged: its header announces 0.5 s, it holds 0.005 s", 236 },
        // Cut in the middle of its sixth 4096-sample frame.
        { "flac-length-unknown.flac", flacLengthUnknown, "", 44100 },
        { "flac-cut-mid-frame.flac", firstBytes (flacBytes, flacBytes.getSize() / 2),
          " is damaged: its header announces 1.0 s, it holds ", -2 },
        { "sample-size-12-bits.wav", wavBytes (1, 100, -1, 44100, 12), " has an unsupported sample size of 12 bits", -1 },
        { "aiff-sample-size-49704-bits.aiff", aiffWithSampleSize (aiffBytes, 49704),
          " has an unsupported sample size of 49704 bits", -1 },
        { "second-format-chunk.wav", withSecondFormatChunk (300), " has 300 channels; only mono and stereo are supported", -1 },
        { "rf64-huge-sizes.wav", rf64WithHugeSizes(), " is damaged: its WAV header cannot be read", -1 },
        { "not-audio.wav", juce::MemoryBlock ("<html>404 Not Found</html>\n", 27), ": not a WAV, AIFF or FLAC audio file", -1 },
        // Metadata chunks whose counts or lengths the framework's readers
        // trust: 65535 comments in two bytes, a broadcast chunk of 4 GB.
        { "aiff-comments-beyond-the-chunk.aiff", aiffWithChunkAfterCommon (aiffBytes, "COMT", juce::MemoryBlock ("\xff\xff", 2), 2),
          " is damaged: its AIFF header cannot be read", -1 },
        { "aiff-markers-beyond-the-chunk.aiff", aiffWithChunkAfterCommon (aiffBytes, "MARK", juce::MemoryBlock ("\x10\x00", 2), 2),
          " is damaged: its AIFF header cannot be read", -1 },
        { "aiff-instrument-of-4-gb.aiff", aiffWithChunkAfterCommon (aiffBytes, "INST", juce::MemoryBlock (20, true), 0xfffffff0),
          " is damaged: its AIFF header cannot be read", -1 },
        { "wav-broadcast-chunk-of-4-gb.wav", wavWithChunkAfterFormat (halfSecond, "bext", juce::MemoryBlock (16, true), 0xfffffff0),
          " is damaged: its WAV header cannot be read", -1 },
        // A list of cue labels running past the file's end: the framework's
        // reader waited at the end for the rest of the list for ever.
        { "wav-label-list-beyond-the-file.wav", wavWithChunkAfterFormat (halfSecond, "LIST", juce::MemoryBlock ("adtl", 4), 0x7ffffff0),
          " is damaged: its WAV header cannot be read", -1 },
        // The same chunks, whole, are metadata the renderer passes over.
        { "aiff-with-a-comment.aiff",
          aiffWithChunkAfterCommon (aiffBytes, "COMT", juce::MemoryBlock ("\x00\x01\x00\x00\x00\x00\x00\x00\x00\x02hi", 12), 12), "",
          22050 },
        { "wav-with-a-cue-chunk.wav", wavWithChunkAfterFormat (halfSecond, "cue ", juce::MemoryBlock (28, true), 28), "", 22050 },
        { "wav-with-a-label-list.wav",
          wavWithChunkAfterFormat (halfSecond, "LIST", juce::MemoryBlock ("adtllabl\x08\x00\x00\x00\x01\x00\x00\x00hi\x00\x00", 20), 20),
          "", 22050 },
    };
}

class DamagedInput : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = juce::File::createTempFile ("damaged-input");
        ASSERT_TRUE (folder.createDirectory());
        inputs = folder.getChildFile ("in");
        ASSERT_TRUE (inputs.createDirectory());
        cases = inputCases();
        for (const auto& c : cases)
            ASSERT_TRUE (inputs.getChildFile (c.fileName).replaceWithData (c.bytes.getData(), c.bytes.getSize()));
    }

    void TearDown() override { folder.deleteRecursively(); }

    juce::File input (const InputCase& c) const { return inputs.getChildFile (c.fileName); }

    /** The frames a clean file holding only what the damaged file holds renders to. */
    juce::AudioBuffer<float> cleanRenderOf (const InputCase& c, int frames)
    {
        // Only the frames held: the header of one of them announces 4 GB.
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (input (c)));
        if (reader == nullptr)
            return {};
        juce::AudioBuffer<float> held ((int) reader->numChannels, frames);
        reader->read (&held, 0, frames, 0, true, true);
        const auto clean = folder.getChildFile ("clean.wav");
        const auto out = folder.getChildFile ("clean-out.wav");
        writeWav (clean, held, rate);
        EXPECT_EQ (runTool ({ clean.getFullPathName(), out.getFullPathName(), "--tail", "0.1" }).exitCode, 0);
        return readAudio (out);
    }

    juce::File folder, inputs;
    std::vector<InputCase> cases;
};

bool refused (const InputCase& c) { return juce::String (c.message).isNotEmpty(); }
bool accepted (const InputCase& c) { return c.heldFrames != -1; }
} // namespace

TEST_F (DamagedInput, EachIsRefusedWithWhatIsWrongAndNothingIsWritten)
{
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.fileName);
        const auto output = folder.getChildFile ("out.wav");
        const auto run = runTool ({ input (c).getFullPathName(), output.getFullPathName() });

        if (! refused (c))
        {
            EXPECT_EQ (run.exitCode, 0) << run.output;
            EXPECT_EQ (readAudio (output).getNumSamples(), c.heldFrames);
            EXPECT_FALSE (run.output.contains ("damaged")) << run.output;
            output.deleteFile();
            continue;
        }

        EXPECT_EQ (run.exitCode, 2) << run.output;
        EXPECT_TRUE (run.output.contains (input (c).getFullPathName() + c.message)) << run.output;
        if (accepted (c))
        {
            EXPECT_TRUE (run.output.contains ("--accept-damaged")) << run.output;
        }
        EXPECT_FALSE (output.exists());
        EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, false, "*.tmp").size(), 0);
    }
}

TEST_F (DamagedInput, AcceptDamagedRendersOnlyWhatTheFileHolds)
{
    const int tail = 4410; // --tail 0.1

    for (const auto& c : cases)
    {
        if (! refused (c))
            continue;
        SCOPED_TRACE (c.fileName);
        const auto output = folder.getChildFile ("out.wav");
        output.deleteFile();
        const auto run = runTool ({ input (c).getFullPathName(), output.getFullPathName(), "--accept-damaged", "--tail", "0.1" });

        if (! accepted (c))
        {
            EXPECT_EQ (run.exitCode, 2) << run.output;
            EXPECT_TRUE (run.output.contains (c.message)) << run.output;
            EXPECT_FALSE (output.exists());
            continue;
        }

        ASSERT_EQ (run.exitCode, 0) << run.output;
        EXPECT_TRUE (run.output.contains (input (c).getFullPathName() + c.message)) << run.output;
        EXPECT_TRUE (run.output.contains ("s it holds")) << run.output;

        const auto rendered = readAudio (output);
        int held = c.heldFrames;
        if (held == -2)
        {
            // FLAC keeps the frames that decode whole: a multiple of the encoder's block size.
            held = rendered.getNumSamples() - tail;
            EXPECT_GT (held, 0);
            EXPECT_LT (held, 44100);
            EXPECT_EQ (held % 4096, 0) << held;
        }
        ASSERT_EQ (rendered.getNumSamples(), held + tail);

        // The same sound as a clean file that holds just those frames.
        const auto clean = cleanRenderOf (c, held);
        ASSERT_EQ (clean.getNumSamples(), rendered.getNumSamples());
        for (int ch = 0; ch < rendered.getNumChannels(); ++ch)
            for (int i = 0; i < rendered.getNumSamples(); ++i)
                ASSERT_EQ (rendered.getSample (ch, i), clean.getSample (ch, i)) << ch << " " << i;
    }
}

TEST_F (DamagedInput, ABatchNamesEachDamagedFileAndRendersTheOthers)
{
    writeWav (inputs.getChildFile ("good.wav"), makeSignal (2, 4410, rate), rate);

    for (const bool accept : { false, true })
    {
        SCOPED_TRACE (accept ? "--accept-damaged" : "refusing");
        const auto outDir = folder.getChildFile (accept ? "accepted" : "refused");
        juce::StringArray arguments { inputs.getFullPathName(), "--out-dir", outDir.getFullPathName(), "-j", "2" };
        if (accept)
            arguments.add ("--accept-damaged");
        const auto run = runTool (arguments);
        EXPECT_EQ (run.exitCode, 2) << run.output;

        std::map<juce::String, juce::var> lines;
        for (const auto& line : juce::StringArray::fromLines (run.output))
            if (line.startsWith ("{"))
                if (const auto parsed = juce::JSON::parse (line); parsed.isObject())
                    lines[juce::File (parsed["input"].toString()).getFileName()] = parsed;

        ASSERT_EQ (lines.size(), cases.size() + 1) << run.output;
        EXPECT_TRUE ((bool) lines["good.wav"]["ok"]);
        EXPECT_TRUE (outDir.getChildFile ("good.wav").existsAsFile());

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.fileName);
            const auto& line = lines[c.fileName];
            const auto result = outDir.getChildFile (juce::File (c.fileName).getFileNameWithoutExtension() + ".wav");
            const bool renders = ! refused (c) || (accept && accepted (c));

            EXPECT_EQ ((bool) line["ok"], renders) << run.output;
            EXPECT_EQ (result.existsAsFile(), renders);
            if (! renders)
            {
                EXPECT_TRUE (line["error"].toString().contains (input (c).getFullPathName() + c.message)) << run.output;
                // Said on standard error too, not only in the JSON line.
                const auto said = juce::StringArray::fromLines (run.output);
                EXPECT_TRUE (std::any_of (said.begin(), said.end(), [&] (const juce::String& text) {
                    return text.startsWith ("janglebolt-render: ") && text.contains (input (c).getFullPathName() + c.message);
                })) << run.output;
            }
            else if (refused (c))
            {
                EXPECT_TRUE (line["warning"].toString().contains (c.message)) << run.output;
            }
        }
        EXPECT_EQ (outDir.findChildFiles (juce::File::findFiles, false, "*.tmp").size(), 0);
    }
}

namespace
{
/** Inputs that fuzzing found to hang, crash or mislead the renderer, kept
    with the fuzzer's seeds (tests/fuzz/seeds/audiofile/found-*). */
struct Finding
{
    const char* fileName;
    /** What the refusal says after the file's path. */
    const char* message;
    /** Frames rendered with --accept-damaged; -1 when even then it is refused. */
    int heldFrames;
};

const std::vector<Finding>& findings()
{
    static const std::vector<Finding> table {
        { "found-aiff-sample-size-of-49704-bits.aiff", " has an unsupported sample size of 49704 bits", -1 },
        { "found-format-chunk-of-20294-channels.wav", " has 20294 channels; only mono and stereo are supported", -1 },
        // A RIFF file whose format chunk no reader takes, with a FLAC stream
        // in a later chunk: once read as that stream, which never ended.
        { "found-flac-stream-inside-a-broken-wav-header.wav", " is damaged: its WAV header cannot be read", -1 },
        // The same inside an IFF file that is no AIFF.
        { "found-flac-stream-inside-an-iff-file.aiff", ": not a WAV, AIFF or FLAC audio file", -1 },
        // That FLAC stream alone: its seek table points 3.6e17 bytes into a
        // 1.5 KB file, and the framework's reader seeked there for ever.
        { "found-flac-seek-table-beyond-the-file.flac", " is damaged: its header announces 1558264.8 s, it holds 0.029 s", 1280 },
        // libFLAC gives up on its second frame: the first one is what it holds
        // (the pass that measured it once left the reader marked as stalled).
        { "found-flac-frame-that-stops-libflac.flac", " is damaged: its header announces 1.48 s, it holds 0.006 s", 256 },
        // A frame numbered past the end of the one before: libFLAC fills the
        // gap with silence in the same step, which the reader once dropped.
        { "found-flac-gap-filled-with-silence.flac", " is damaged: its header announces 1558264.8 s, it holds 0.034 s", 1500 },
        // A list of cue labels after the audio claiming 2 GB: the framework's
        // reader waited at the file's end for the rest of it for ever, with or
        // without --accept-damaged (found by reading that reader's loops).
        { "found-wav-label-list-beyond-the-file.wav", " is damaged: its WAV header cannot be read", -1 },
        // 240 bytes claiming 61183 comments, which the framework's reader
        // read past the file's end: 0.7 s, and minutes for a file of such chunks.
        { "found-aiff-comment-chunk-claiming-61183-comments.aiff", " is damaged: its AIFF header cannot be read", -1 },
    };
    return table;
}

const juce::File findingsFolder { JANGLEBOLT_AUDIO_FINDINGS_DIR };

/** Well above what any of them takes (milliseconds), well below a hang. */
constexpr int deadlineSeconds = 60;
} // namespace

TEST (FuzzerFindings, EveryFindingIsInTheTable)
{
    const auto files = findingsFolder.findChildFiles (juce::File::findFiles, false, "found-*");
    ASSERT_FALSE (files.isEmpty()) << findingsFolder.getFullPathName();
    for (const auto& file : files)
        EXPECT_TRUE (std::any_of (findings().begin(), findings().end(), [&] (const Finding& f) { return file.getFileName() == f.fileName; }))
            << file.getFileName() << " has no row in findings()";
}

TEST (FuzzerFindings, EachEndsAtOnceWithOrWithoutAcceptDamaged)
{
    const auto folder = juce::File::createTempFile ("fuzzer-findings");
    ASSERT_TRUE (folder.createDirectory());
    const int tail = 4410; // --tail 0.1

    for (const auto& f : findings())
    {
        const auto input = findingsFolder.getChildFile (f.fileName);
        ASSERT_TRUE (input.existsAsFile()) << input.getFullPathName();

        for (const bool accept : { false, true })
        {
            SCOPED_TRACE (juce::String (f.fileName) + (accept ? " --accept-damaged" : ""));
            const auto output = folder.getChildFile ("out.wav");
            output.deleteFile();
            juce::StringArray arguments { input.getFullPathName(), output.getFullPathName(), "--tail", "0.1" };
            if (accept)
                arguments.add ("--accept-damaged");
            const auto run = runToolWithin (deadlineSeconds, arguments);
            EXPECT_TRUE (run.output.contains (input.getFullPathName() + f.message)) << run.output;

            if (accept && f.heldFrames >= 0)
            {
                ASSERT_EQ (run.exitCode, 0) << run.output;
                EXPECT_EQ (readAudio (output).getNumSamples(), f.heldFrames + tail);
            }
            else
            {
                EXPECT_EQ (run.exitCode, 2) << run.output;
                EXPECT_FALSE (output.exists());
            }
        }
    }
    EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, false, "*.tmp").size(), 0);
    folder.deleteRecursively();
}

TEST (FuzzerFindings, ABatchOfThemEndsAndRendersTheRest)
{
    const auto folder = juce::File::createTempFile ("fuzzer-findings-batch");
    const auto inputs = folder.getChildFile ("in");
    ASSERT_TRUE (inputs.createDirectory());
    for (const auto& f : findings())
        ASSERT_TRUE (findingsFolder.getChildFile (f.fileName).copyFileTo (inputs.getChildFile (f.fileName)));
    writeWav (inputs.getChildFile ("good.wav"), makeSignal (2, 4410, rate), rate);

    for (const bool accept : { false, true })
    {
        SCOPED_TRACE (accept ? "--accept-damaged" : "refusing");
        const auto outDir = folder.getChildFile (accept ? "accepted" : "refused");
        juce::StringArray arguments { inputs.getFullPathName(), "--out-dir", outDir.getFullPathName(), "-j", "2" };
        if (accept)
            arguments.add ("--accept-damaged");
        const auto run = runToolWithin (deadlineSeconds, arguments);
        EXPECT_EQ (run.exitCode, 2) << run.output;

        std::map<juce::String, juce::var> lines;
        for (const auto& line : juce::StringArray::fromLines (run.output))
            if (line.startsWith ("{"))
                if (const auto parsed = juce::JSON::parse (line); parsed.isObject())
                    lines[juce::File (parsed["input"].toString()).getFileName()] = parsed;

        ASSERT_EQ (lines.size(), findings().size() + 1) << run.output;
        EXPECT_TRUE ((bool) lines["good.wav"]["ok"]) << run.output;
        EXPECT_TRUE (outDir.getChildFile ("good.wav").existsAsFile());

        for (const auto& f : findings())
        {
            SCOPED_TRACE (f.fileName);
            const bool renders = accept && f.heldFrames >= 0;
            const auto result = outDir.getChildFile (juce::File (f.fileName).getFileNameWithoutExtension() + ".wav");
            EXPECT_EQ ((bool) lines[f.fileName]["ok"], renders) << run.output;
            EXPECT_EQ (result.existsAsFile(), renders);
            const auto said = renders ? lines[f.fileName]["warning"].toString() : lines[f.fileName]["error"].toString();
            EXPECT_TRUE (said.contains (inputs.getChildFile (f.fileName).getFullPathName() + f.message)) << run.output;
        }
        EXPECT_EQ (outDir.findChildFiles (juce::File::findFiles, false, "*.tmp").size(), 0);
    }
    folder.deleteRecursively();
}
