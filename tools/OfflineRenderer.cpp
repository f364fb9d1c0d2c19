/*
 * Renders one input file through the processor, block by block, into a WAV file, and turns textual
 * settings into parameter values beforehand. An opened input passes the checks for damage and
 * emptiness, then its frames and a silent tail run through the processor into a temporary file
 * beside the target. That file is reopened and measured before it takes the target's place, so a
 * failure up to then leaves an existing output as it was. Peaks, CPU time and the processor's
 * final state gather in the summary, which is complete only when the result is ok.
 */
#include "OfflineRenderer.h"

#include <ctime>

namespace janglebolt::render
{

namespace
{
    /** Room for the WAV header and its format chunk, beyond the samples. */
    constexpr juce::int64 outputHeaderAllowance = 4096;

    juce::Result writeFailure (const juce::File& output, const juce::Result& streamStatus)
    {
        // The status can be ok when only the writer reported the failure; the message then ends
        // after "failed".
        const auto reason = streamStatus.getErrorMessage();
        return juce::Result::fail ("writing " + output.getFullPathName() + " failed" + (reason.isNotEmpty() ? ": " + reason : juce::String()));
    }

    /** Whether the file just written is the complete WAV file planned: a
        write error the stream did not report must not pass as success. */
    bool holdsExactly (const juce::File& file, juce::int64 frames, int channels)
    {
        // Reopening goes through the same checks as any input, so both the length in the header
        // and the presence of the last frame are tested. Sample values are not compared.
        InputAudio written;
        return openInputAudio (file, written).wasOk() && written.channels == channels
               && written.announcedLength == frames && ! written.isDamaged();
    }

    juce::String describeRange (const juce::RangedAudioParameter& parameter)
    {
        // Three choices give "0 .. 2 or one of A, B, C". Choice and bool are tested first because
        // they are ranged parameters too and would otherwise print as bare numbers.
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
        timespec now {};
        if (clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now) == 0)
            return (double) now.tv_sec + 1.0e-9 * (double) now.tv_nsec;
       #endif
        // Reached without a thread clock or when asking it fails; this clock belongs to the whole
        // process.
        return (double) std::clock() / (double) CLOCKS_PER_SEC;
    }
} // namespace

// Reads the text according to the parameter's type, checks it in plain units and only then sets
// it, so a refused setting leaves the parameter unchanged.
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

    const auto outOfRange = [&] {
        // Text that cannot be parsed gets this message as well, since the range tells the user
        // what would be accepted.
        return juce::Result::fail ("value \"" + setting.valueText + "\" for " + setting.id + " is outside its range "
                                   + describeRange (*parameter));
    };

    double plain = 0.0;

    if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (parameter))
    {
        // Names win over indices and ignore case: with choices "2", "4" and "8", the text "4"
        // selects index 1. Other text must be a whole number, so "1.5" is refused.
        const int named = choice->choices.indexOf (setting.valueText.trim(), true);
        if (named >= 0)
            plain = named;
        else if (! parseNumber (setting.valueText, plain) || plain != std::floor (plain))
            return outOfRange();
    }
    else if (dynamic_cast<juce::AudioParameterBool*> (parameter) != nullptr)
    {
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

    // The check must come before the conversion below, which clamps to the range and would
    // silently turn a value that is too large into the maximum.
    const auto& range = parameter->getNormalisableRange();
    if (plain < (double) range.start || plain > (double) range.end)
        return outOfRange();

    // Hosts and JUCE exchange values from 0 to 1: index 2 of five choices is sent as 0.5.
    parameter->setValueNotifyingHost (parameter->convertTo0to1 ((float) plain));
    return juce::Result::ok();
}

juce::Result openRenderInput (const juce::File& input, bool acceptDamaged, InputAudio& audio)
{
    if (auto opened = openInputAudio (input, audio); opened.failed())
        return opened;

    // Damage is reported before emptiness, so a cut file holding nothing is called damaged first,
    // and "holds no audio" only once damage is accepted.
    if (audio.isDamaged() && ! acceptDamaged)
        return juce::Result::fail (audio.damageReport (input) + " (--accept-damaged renders what it holds)");

    if (audio.heldLength == 0)
        return juce::Result::fail (input.getFullPathName() + " holds no audio");

    return juce::Result::ok();
}

juce::Result renderFile (const RenderOptions& options,
                         JangleboltProcessor& processor,
                         RenderSummary& summary,
                         const std::function<void (double)>& progress)
{
    // Opening measures the file, which for FLAC means decoding all of it; a caller that already
    // has it open uses the other overload.
    InputAudio input;
    if (auto opened = openRenderInput (options.input, options.acceptDamaged, input); opened.failed())
        return opened;
    return renderFile (options, input, processor, summary, progress);
}

// Expects an input that openInputAudio has accepted and a block size above zero, because each turn
// of the loop advances by at most one block.
juce::Result renderFile (const RenderOptions& options,
                         InputAudio& input,
                         JangleboltProcessor& processor,
                         RenderSummary& summary,
                         const std::function<void (double)>& progress)
{
    const double sampleRate = input.sampleRate;
    const int channels = input.channels;
    // What the file really holds, never what its header claims: a read past
    // the end would come back as silence and be rendered as if it were audio.
    const juce::int64 inputLength = input.heldLength;

    // The processor takes the input's layout: mono or stereo in and out.
    const auto channelSet = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (channelSet);
    layout.outputBuses.add (channelSet);
    // The layout has to be settled before prepareToPlay, which prepares for the channels then in
    // force.
    if (! processor.setBusesLayout (layout))
        return juce::Result::fail ("the processor refused a " + channelSet.getDescription() + " layout");

    processor.setNonRealtime (true);
    processor.prepareToPlay (sampleRate, options.blockSize);
    processor.listenActive.store (options.listen);

    // Asked after prepareToPlay, since a processor may set its latency there.
    const int latency = processor.getLatencySamples();
    const auto tailLength = (juce::int64) std::llround (options.tailSeconds * sampleRate);
    const juce::int64 producedLength = inputLength + tailLength;
    // At 44100 Hz, 88200 input frames, a 0.5 s tail and a latency of 512 give 110250 frames to
    // write and 110762 to process. Raw output keeps the delay and has the same length, so it ends
    // 512 frames earlier in the processed signal.
    const juce::int64 skip = options.raw ? 0 : latency;
    const juce::int64 totalToProcess = producedLength + skip;

    if (! options.output.getParentDirectory().isDirectory())
        return juce::Result::fail ("cannot write " + options.output.getFullPathName() + ": its folder does not exist");

    // The output is the input plus the tail, and the disk must have room for
    // it: better to say so now than to fail once most of it is written.
    const auto outputBytes = producedLength * channels * (options.bits / 8);
    // JUCE answers 0 when it cannot tell the free space, so 0 does not stop the render.
    const auto freeBytes = options.output.getParentDirectory().getBytesFreeOnVolume();
    if (freeBytes > 0 && outputBytes + outputHeaderAllowance > freeBytes)
        return juce::Result::fail ("cannot write " + options.output.getFullPathName() + ": it needs "
                                   + juce::File::descriptionOfSizeInBytes (outputBytes) + " and its disk has "
                                   + juce::File::descriptionOfSizeInBytes (freeBytes) + " free");

    // Deletes its file when it goes out of scope, which cleans up after every early return.
    // Declared before the stream and the writer, it is destroyed after them, when the file is
    // closed.
    juce::TemporaryFile temporary (options.output);
    auto stream = std::make_unique<juce::FileOutputStream> (temporary.getFile());
    if (stream->failedToOpen())
        return juce::Result::fail ("cannot write next to " + options.output.getFullPathName() + ": "
                                   + stream->getStatus().getErrorMessage());

    // Kept to ask for the status once the writer owns the stream; valid only until the writer is
    // destroyed.
    auto* rawStream = stream.get();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (rawStream, sampleRate, (unsigned int) channels, options.bits, {}, 0));
    // Without a writer the stream still belongs to the unique_ptr, which frees it on return.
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
        // Shrinks for a short last block (170 of 512 frames when 110762 are processed) and reuses
        // the allocation made above.
        buffer.setSize (channels, length, false, false, true);
        // Whatever the read below does not fill must be silence: the end of the input's last
        // block, and every block of the tail and latency.
        buffer.clear();

        if (position < inputLength)
        {
            const int available = (int) std::min<juce::int64> (length, inputLength - position);
            if (auto read = input.read (buffer, available, position); read.failed())
                return read;

            for (int ch = 0; ch < channels; ++ch)
                summary.inputPeak[(size_t) ch] = std::max (summary.inputPeak[(size_t) ch], buffer.getMagnitude (ch, 0, available));
        }

        // Only the processor is timed, not reading or writing files.
        const double before = cpuSecondsNow();
        if (options.bypassed)
            processor.processBlockBypassed (buffer, midi);
        else
            processor.processBlock (buffer, midi);
        cpuSeconds += cpuSecondsNow() - before;

        // A host with delay compensation hides the processor's latency; do the same.
        const int skipHere = (int) std::min<juce::int64> (length, skip - skipped);
        // With a latency of 700 and blocks of 512, the first block is dropped whole, the second
        // loses 188 frames and writes 324, and later blocks are written in full.
        skipped += skipHere;
        const int writeCount = length - skipHere;

        if (writeCount > 0)
        {
            // Measured on the written frames only, before conversion to the output's bit depth.
            for (int ch = 0; ch < channels; ++ch)
                summary.outputPeak[(size_t) ch] = std::max (summary.outputPeak[(size_t) ch],
                                                            buffer.getMagnitude (ch, skipHere, writeCount));

            if (! writer->writeFromAudioSampleBuffer (buffer, skipHere, writeCount))
                return writeFailure (options.output, rawStream->getStatus());
        }

        position += length;
        if (progress != nullptr)
            progress ((double) position / (double) std::max<juce::int64> (1, totalToProcess));
    }

    const bool flushed = writer->flush();
    // Copied now because destroying the writer deletes the stream. That also closes the file,
    // which must happen before it is reopened for checking.
    const auto status = rawStream->getStatus();
    const bool streamOk = status.wasOk();
    writer.reset();

    if (! flushed || ! streamOk)
        return writeFailure (options.output, status);

    if (! holdsExactly (temporary.getFile(), producedLength, channels))
        return juce::Result::fail ("writing " + options.output.getFullPathName() + " failed: the written file is incomplete");

    if (! temporary.overwriteTargetFileWithTemporary())
        return juce::Result::fail ("cannot replace " + options.output.getFullPathName());

    summary.autoGainDb = processor.autoGainDb.load();
    summary.clipped = processor.outputClipped.load();
    // Includes the skipped latency, as the CPU time does, so the two can be compared; it can
    // exceed the output's duration.
    summary.audioSeconds = (double) totalToProcess / sampleRate;
    summary.cpuSeconds = cpuSeconds;
    if (input.isDamaged())
        summary.warning = input.damageReport (options.input) + "; rendered the " + describeSeconds ((double) inputLength / sampleRate)
                          + " s it holds";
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

    auto* object = new juce::DynamicObject();
    object->setProperty ("latencySamples", latencySamples);
    object->setProperty ("inputPeak", toArray (inputPeak));
    object->setProperty ("outputPeak", toArray (outputPeak));
    object->setProperty ("autoGainDb", autoGainDb);
    object->setProperty ("clipped", clipped);
    object->setProperty ("audioSeconds", audioSeconds);
    object->setProperty ("cpuSeconds", cpuSeconds);
    // 10 s of audio in 0.5 s of CPU time gives 20; a clock too coarse to register anything gives 0
    // instead of a division by zero.
    object->setProperty ("realtimeFactor", cpuSeconds > 0.0 ? audioSeconds / cpuSeconds : 0.0);
    return juce::var (object);
}

juce::String RenderSummary::toJson() const
{
    // The flag puts the whole object on one line.
    return juce::JSON::toString (toVar(), true);
}

} // namespace janglebolt::render
