/*
 * Renders one audio file offline through the processor, block by block, and measures the run.
 * applyParameterSetting turns option text into a parameter change before the render, and
 * probeInput checks that a file has a usable format, channel count and rate. renderFile probes
 * again, prepares the processor for the input's layout, then streams reader to processor to
 * writer, and replaces the target only once the complete output has been written. The peaks,
 * latency and timings gathered on the way end up in RenderSummary, which converts itself to JSON.
 */
#include "OfflineRenderer.h"

#include "InputFormats.h"

#include <ctime>

namespace janglebolt::render
{

namespace
{
    // The manager takes ownership of the formats created here. Both probeInput and renderFile
    // register through this function, so a file that passes the probe meets the same set of
    // decoders when it is rendered. The true flag makes WAV the default format.
    void registerInputFormats (juce::AudioFormatManager& manager)
    {
        manager.registerFormat (new juce::WavAudioFormat(), true);
        manager.registerFormat (new juce::AiffAudioFormat(), false);
       #if JUCE_USE_FLAC
        manager.registerFormat (new juce::FlacAudioFormat(), false);
       #endif
    }

    // Builds the range part of an error message. The specific parameter types are tested first,
    // because a bare "0.0 .. 1.0" would hide the words a switch or choice accepts. A choice with
    // four entries gives "0 .. 3 or one of" followed by the four names.
    juce::String describeRange (const juce::RangedAudioParameter& parameter)
    {
        if (auto* choice = dynamic_cast<const juce::AudioParameterChoice*> (&parameter))
            return "0 .. " + juce::String (choice->choices.size() - 1) + " or one of " + choice->choices.joinIntoString (", ");

        if (dynamic_cast<const juce::AudioParameterBool*> (&parameter) != nullptr)
            return "0/1/on/off";

        const auto& range = parameter.getNormalisableRange();
        return juce::String (range.start) + " .. " + juce::String (range.end);
    }

    /** CPU time of the calling thread: in a batch other workers run at the
        same time, and the process clock would count their time too. */
    double cpuSecondsNow()
    {
       #if defined (CLOCK_THREAD_CPUTIME_ID)
        // Seconds and nanoseconds are joined into one figure: 2 s and 500000000 ns give 2.5.
        // Callers should use the difference between two readings taken on the same thread.
        timespec now {};
        if (clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now) == 0)
            return (double) now.tv_sec + 1.0e-9 * (double) now.tv_nsec;
       #endif
        // Without a thread clock, or when it fails, this falls back to the process clock, so the
        // figures may then include the other workers' time.
        return (double) std::clock() / (double) CLOCKS_PER_SEC;
    }
} // namespace

// Works in three stages: find the parameter, turn the text into a plain number by the rules of its
// type, then check that number against the range. The parameter is changed in the last step, so a
// failed call leaves it as it was.
juce::Result applyParameterSetting (JangleboltProcessor& processor, const ParameterSetting& setting)
{
    auto* parameter = processor.getParameterById (setting.id);
    if (parameter == nullptr)
    {
        juce::StringArray ids;
        for (auto* id : presetParameterIds)
            ids.add (id);
        return juce::Result::fail ("unknown parameter \"" + setting.id + "\" (parameters: " + ids.joinIntoString (", ") + ")");
    }

    // Shared by the text checks and the final range check, so text that is not a number gets the
    // same message as a number that is too large. It captures by reference and builds the message
    // only when called.
    const auto outOfRange = [&] {
        return juce::Result::fail ("value \"" + setting.valueText + "\" for " + setting.id + " is outside its range "
                                   + describeRange (*parameter));
    };

    double plain = 0.0;

    if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (parameter))
    {
        // Names are compared without regard to case and tried before numbers, so a choice whose
        // name is itself a number is matched by name. Otherwise the text must be a whole index:
        // "2" passes, while "1.5" is refused instead of being rounded to a neighbouring choice.
        const int named = choice->choices.indexOf (setting.valueText.trim(), true);
        if (named >= 0)
            plain = named;
        else if (! parseNumber (setting.valueText, plain) || plain != std::floor (plain))
            return outOfRange();
    }
    else if (dynamic_cast<juce::AudioParameterBool*> (parameter) != nullptr)
    {
        // Only these six words count, in upper or lower case. A number such as "0.5" is refused,
        // since it says neither on nor off.
        const auto text = setting.valueText.trim().toLowerCase();
        if (text == "1" || text == "on" || text == "true")
            plain = 1.0;
        else if (text == "0" || text == "off" || text == "false")
            plain = 0.0;
        else
            return outOfRange();
    }
    else if (! parseNumber (setting.valueText, plain))
    {
        return outOfRange();
    }

    // One check serves the three types. For choices it catches an index past the end: with four
    // entries the range ends at 3, so "4" parses but is refused here. Values outside the range are
    // reported, not clamped.
    const auto& range = parameter->getNormalisableRange();
    if (plain < (double) range.start || plain > (double) range.end)
        return outOfRange();

    // The parameter takes a value from 0 to 1, so the plain value is converted first. On a linear
    // range of 0 to 10, for example, 2.5 becomes 0.25.
    parameter->setValueNotifyingHost (parameter->convertTo0to1 ((float) plain));
    return juce::Result::ok();
}

// The three output arguments are written only on success, after the last check, so a caller must
// not use them when the result failed. A length of zero passes.
juce::Result probeInput (const juce::File& input, double& sampleRate, int& channels, juce::int64& length)
{
    if (! input.existsAsFile())
        return juce::Result::fail ("cannot read " + input.getFullPathName() + ": no such file");

    juce::AudioFormatManager formats;
    registerInputFormats (formats);
    // This reader lasts only for the probe and closes the file on return, which is why renderFile
    // opens its own.
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (input));

    if (reader == nullptr)
        return juce::Result::fail ("cannot read " + input.getFullPathName() + ": not a " + juce::String (inputFormatNames) + " audio file");

    if (reader->numChannels < 1 || reader->numChannels > 2)
        return juce::Result::fail (input.getFullPathName() + " has " + juce::String (reader->numChannels)
                                   + " channels; only mono and stereo are supported");

    // The test is written as a negated "inside the range" so that a NaN rate, for which both
    // comparisons are false, is refused too. Callers divide by this rate and rely on it being
    // positive.
    if (! (reader->sampleRate >= 1000.0 && reader->sampleRate <= 1536000.0))
        return juce::Result::fail (input.getFullPathName() + " has an unsupported sample rate of "
                                   + juce::String (reader->sampleRate) + " Hz");

    sampleRate = reader->sampleRate;
    channels = (int) reader->numChannels;
    length = reader->lengthInSamples;
    return juce::Result::ok();
}

// The caller may reuse the summary object, but its contents are meaningful only when the result is
// ok: the peaks fill up during the loop and the last fields are set after the output file is in
// place.
juce::Result renderFile (const RenderOptions& options,
                         JangleboltProcessor& processor,
                         RenderSummary& summary,
                         const std::function<void (double)>& progress)
{
    double sampleRate = 0.0;
    int channels = 0;
    juce::int64 inputLength = 0;

    if (auto probe = probeInput (options.input, sampleRate, channels, inputLength); probe.failed())
        return probe;

    juce::AudioFormatManager formats;
    registerInputFormats (formats);
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (options.input));
    if (reader == nullptr)
        return juce::Result::fail ("cannot read " + options.input.getFullPathName());

    // The processor takes the input's layout: mono or stereo in and out.
    const auto channelSet = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    // The layout has to be settled before prepareToPlay, because the processor prepares for the
    // channel count in force at that moment.
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (channelSet);
    layout.outputBuses.add (channelSet);
    if (! processor.setBusesLayout (layout))
        return juce::Result::fail ("the processor refused a " + channelSet.getDescription() + " layout");

    // The offline flag is set before preparation so that it already holds when the processor sets
    // itself up. The latency is read afterwards, since a processor may report a different latency
    // once it knows the sample rate and block size.
    processor.setNonRealtime (true);
    processor.prepareToPlay (sampleRate, options.blockSize);
    processor.listenActive.store (options.listen);

    const int latency = processor.getLatencySamples();
    // Kept in 64 bits: the longest accepted tail of 3600 s at the highest accepted rate of 1536000
    // Hz is 5529600000 samples, which a 32-bit int cannot hold.
    const auto tailLength = (juce::int64) std::llround (options.tailSeconds * sampleRate);
    const juce::int64 producedLength = inputLength + tailLength;
    // To give back what the latency delays, the run is extended by that many samples and the same
    // number is dropped from the start. With 48000 input samples, no tail and a latency of 512,
    // 48512 are processed and the last 48000 written. In raw mode 48000 are processed and written
    // as they come, delay included.
    const juce::int64 skip = options.raw ? 0 : latency;
    const juce::int64 totalToProcess = producedLength + skip;

    if (! options.output.getParentDirectory().isDirectory())
        return juce::Result::fail ("cannot write " + options.output.getFullPathName() + ": its folder does not exist");

    // The temporary file sits beside the target and is deleted on any early return. It is declared
    // before the stream and the writer so that they are destroyed first and the file is closed by
    // the time it is removed.
    juce::TemporaryFile temporary (options.output);
    auto stream = std::make_unique<juce::FileOutputStream> (temporary.getFile());
    if (stream->failedToOpen())
        return juce::Result::fail ("cannot write next to " + options.output.getFullPathName() + ": "
                                   + stream->getStatus().getErrorMessage());

    // Ownership moves to the writer below, so this plain pointer is kept to ask for the stream's
    // status at the end. If no writer is created, the unique_ptr still owns the stream and frees
    // it.
    auto* rawStream = stream.get();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (rawStream, sampleRate, (unsigned int) channels, options.bits, {}, 0));
    if (writer == nullptr)
        return juce::Result::fail ("cannot create a " + juce::String (options.bits) + "-bit WAV writer");
    stream.release(); // the writer owns the stream now

    summary = {};
    summary.latencySamples = latency;
    summary.inputPeak.assign ((size_t) channels, 0.0f);
    summary.outputPeak.assign ((size_t) channels, 0.0f);

    juce::AudioBuffer<float> buffer (channels, options.blockSize);
    juce::MidiBuffer midi;
    juce::int64 position = 0;
    juce::int64 skipped = 0;
    double cpuSeconds = 0.0;

    while (position < totalToProcess)
    {
        const int length = (int) std::min<juce::int64> (options.blockSize, totalToProcess - position);
        // The last block is usually shorter: 48512 samples in blocks of 512 end with one of 384.
        // The final argument lets the buffer shrink without a new allocation.
        buffer.setSize (channels, length, false, false, true);
        // Whatever the reader does not fill must be silence, because those samples feed the tail
        // and push the delayed end of the input out of the processor. Without this they would
        // repeat the previous block's output.
        buffer.clear();

        if (position < inputLength)
        {
            const int available = (int) std::min<juce::int64> (length, inputLength - position);
            if (! reader->read (&buffer, 0, available, position, true, channels > 1))
                return juce::Result::fail ("reading " + options.input.getFullPathName() + " failed");

            for (int ch = 0; ch < channels; ++ch)
                summary.inputPeak[(size_t) ch] = std::max (summary.inputPeak[(size_t) ch], buffer.getMagnitude (ch, 0, available));
        }

        // The clock covers just the processor call, leaving file reading, writing and peak
        // measurement out of the CPU time.
        const double before = cpuSecondsNow();
        if (options.bypassed)
            processor.processBlockBypassed (buffer, midi);
        else
            processor.processBlock (buffer, midi);
        cpuSeconds += cpuSecondsNow() - before;

        // A host with delay compensation hides the processor's latency; do the same.
        const int skipHere = (int) std::min<juce::int64> (length, skip - skipped);
        skipped += skipHere;
        const int writeCount = length - skipHere;

        if (writeCount > 0)
        {
            // Measured over the written part alone, so the peak describes the output file and not
            // the dropped start.
            for (int ch = 0; ch < channels; ++ch)
                summary.outputPeak[(size_t) ch] = std::max (summary.outputPeak[(size_t) ch],
                                                            buffer.getMagnitude (ch, skipHere, writeCount));

            if (! writer->writeFromAudioSampleBuffer (buffer, skipHere, writeCount))
                return juce::Result::fail ("writing " + options.output.getFullPathName() + " failed");
        }

        position += length;
        if (progress != nullptr)
            progress ((double) position / (double) std::max<juce::int64> (1, totalToProcess));
    }

    // The order matters. The stream's status must be read before the writer is reset, because the
    // reset deletes the stream and leaves rawStream dangling. The reset must come before the
    // replacement below, so that the file is complete and closed when it is moved.
    const bool flushed = writer->flush();
    const bool streamOk = rawStream->getStatus().wasOk();
    writer.reset();

    if (! flushed || ! streamOk)
        return juce::Result::fail ("writing " + options.output.getFullPathName() + " failed");

    if (! temporary.overwriteTargetFileWithTemporary())
        return juce::Result::fail ("cannot replace " + options.output.getFullPathName());

    summary.autoGainDb = processor.autoGainDb.load();
    summary.clipped = processor.outputClipped.load();
    // Counts everything processed, including the tail and the skipped latency, so that it covers
    // the same samples as the CPU time it is compared with.
    summary.audioSeconds = (double) totalToProcess / sampleRate;
    summary.cpuSeconds = cpuSeconds;
    return juce::Result::ok();
}

juce::var RenderSummary::toVar() const
{
    const auto toArray = [] (const std::vector<float>& values) {
        juce::Array<juce::var> array;
        for (float value : values)
            array.add ((double) value);
        return juce::var (array);
    };

    // The object is reference counted and the returned var takes hold of it, so it needs no
    // delete.
    auto* object = new juce::DynamicObject();
    object->setProperty ("latencySamples", latencySamples);
    object->setProperty ("inputPeak", toArray (inputPeak));
    object->setProperty ("outputPeak", toArray (outputPeak));
    object->setProperty ("autoGainDb", autoGainDb);
    object->setProperty ("clipped", clipped);
    object->setProperty ("audioSeconds", audioSeconds);
    object->setProperty ("cpuSeconds", cpuSeconds);
    // Seconds of audio per second of CPU: 60 s rendered in 1.5 s gives 40. When the clock measured
    // no time, the factor is 0 instead of a division by zero.
    object->setProperty ("realtimeFactor", cpuSeconds > 0.0 ? audioSeconds / cpuSeconds : 0.0);
    return juce::var (object);
}

juce::String RenderSummary::toJson() const
{
    return juce::JSON::toString (toVar(), true);
}

} // namespace janglebolt::render
