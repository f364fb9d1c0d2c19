#include "processor/JangleboltProcessor.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

using namespace janglebolt;

namespace
{
    constexpr float inputLimit = 16.0f;
    constexpr double meterFallSeconds = 0.24;
    constexpr double historyEntriesPerSecond = 1000.0;
    constexpr double modelRateFactor = 4.0;

    /*  Rest detection. After digital silence the model stops once the objects
        and the band that moves them are still (a silent step no longer changes
        them) and everything that only colours the texture is below this
        threshold: 1e-10 is about 56 dB below the least significant bit of a
        24-bit file (2^-24, about 6e-8). While the model rests its texture and
        trigger band are exactly 0 where the running model's are below the
        threshold, and when it wakes only that colouring starts from 0 instead:
        the objects move exactly as they would have. The input must also have
        been silent for four latencies, longer than the oversampler's filters
        remember. */
    constexpr double restThreshold = 1.0e-10;

    /** True when every sample is +0 exactly (bits, not value: -0 is not). */
    bool allPositiveZero (const float* samples, int count) noexcept
    {
        std::uint32_t bits = 0;

        for (int i = 0; i < count; ++i)
        {
            std::uint32_t sample;
            std::memcpy (&sample, samples + i, sizeof (sample));
            bits |= sample;
        }

        return bits == 0;
    }

    // Non-finite samples count as silence; anything else is limited to +-16 so
    // that no input can drive the model or the dry path out of its range.
    inline float conditionInput (float x) noexcept
    {
        if (! std::isfinite (x))
            return 0.0f;
        return juce::jlimit (-inputLimit, inputLimit, x);
    }
} // namespace

void JangleboltProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    processBlockInternal (buffer, false);
}

void JangleboltProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    processBlockInternal (buffer, true);
}

void JangleboltProcessor::runModel (int start, int length, int historyPeriod) noexcept
{
    juce::dsp::AudioBlock<float> workBlock (workBuffer);
    auto chunkBlock = workBlock.getSubBlock ((size_t) start, (size_t) length);
    auto upsampled = useExactOversampler ? exactOversampler.processSamplesUp (chunkBlock)
                                         : oversampler->processSamplesUp (chunkBlock);

    // Texture and trigger band of both voices at the model rate. The bands
    // go through the same down-sampler, so Listen carries the same delay.
    // The voices are independent, so they run a stretch at a time side by
    // side; the stretches end where the surface history takes its next entry.
    auto* texture0 = upsampled.getChannelPointer (0);
    auto* texture1 = upsampled.getChannelPointer (1);
    auto* band0 = upsampled.getChannelPointer (2);
    auto* band1 = upsampled.getChannelPointer (3);
    const int modelLength = (int) upsampled.getNumSamples();

    for (int j = 0; j < modelLength;)
    {
        const int stretch = std::min (std::max (1, historyPeriod - historyTickCounter), modelLength - j);
        if (secondVoiceMirrorsFirst)
        {
            // The second channel carries what the second voice would have
            // made, so that the down-sampler's history holds it if a block
            // with two channels follows.
            voices[0].processBlock (texture0 + j, band0 + j, stretch);
            std::copy (texture0 + j, texture0 + j + stretch, texture1 + j);
            std::copy (band0 + j, band0 + j + stretch, band1 + j);
        }
        else
            ContactVoice::processPair (voices[0], voices[1], texture0 + j, band0 + j, texture1 + j, band1 + j, stretch);
        j += stretch;
        advanceSurfaceHistory (stretch, historyPeriod);
    }

    if (useExactOversampler)
        exactOversampler.processSamplesDown (chunkBlock);
    else
        oversampler->processSamplesDown (chunkBlock);
}

void JangleboltProcessor::restModel (int start, int length, int historyPeriod) noexcept
{
    // At rest the texture and the trigger band are exactly 0.
    for (int ch = 0; ch < workBuffer.getNumChannels(); ++ch)
        workBuffer.clear (ch, start, length);

    restVoices (length, historyPeriod);
}

void JangleboltProcessor::restVoices (int length, int historyPeriod) noexcept
{
    // The voices only advance what keeps moving in silence, and the history keeps its pace.
    const int modelLength = (int) modelRateFactor * length;
    if (secondVoiceMirrorsFirst)
        voices[0].skipSilence (modelLength);
    else
        ContactVoice::skipSilencePair (voices[0], voices[1], modelLength);

    for (int j = 0; j < modelLength;)
    {
        const int stretch = std::min (std::max (1, historyPeriod - historyTickCounter), modelLength - j);
        j += stretch;
        advanceSurfaceHistory (stretch, historyPeriod);
    }
}

bool JangleboltProcessor::restsThroughChunk (juce::AudioBuffer<float>& buffer, int n, int pos, int length, int historyPeriod,
                                             bool autoGainOn) noexcept
{
    // Resting through silence with nothing gliding, the blend of a texture of
    // +0 with a dry path of +0 is +0 whatever the mix and gains: the buffer
    // already holds the output. Only auto gain, the dry line's position, the
    // voices' noise and the history move on.
    if (! modelResting || mixSmoother.isSmoothing() || outputGainSmoother.isSmoothing() || bypassSmoother.isSmoothing()
        || listenSmoother.isSmoothing())
        return false;

    for (int ch = 0; ch < n; ++ch)
        if (! allPositiveZero (buffer.getReadPointer (ch, pos), length)
            || ! allPositiveZero (dryDelay[(size_t) ch].data(), (int) dryDelay[(size_t) ch].size()))
            return false;

    restVoices (length, historyPeriod);
    autoGain.processSilence (length, (double) mixSmoother.getTargetValue(), autoGainOn);
    dryDelayWriteIndex = (dryDelayWriteIndex + length) % (latencySamples + 1);
    return true;
}

void JangleboltProcessor::advanceSurfaceHistory (int modelSamples, int historyPeriod) noexcept
{
    historyTickCounter += modelSamples;

    if (historyTickCounter >= historyPeriod)
    {
        historyTickCounter = 0;
        surfaceHistory[(size_t) surfaceHistoryIndex].store ((float) voices[0].getSurfacePosition(), std::memory_order_relaxed);
        surfaceHistoryIndex = (surfaceHistoryIndex + 1) % surfaceHistorySize;
    }
}

int JangleboltProcessor::findFirstSound (int start, int end) const noexcept
{
    // The voice inputs, conditioned: a NaN counts as the silence the model sees.
    const auto* left = workBuffer.getReadPointer (0);
    const auto* right = workBuffer.getReadPointer (1);

    for (int i = start; i < end; ++i)
        if (left[i] != 0.0f || right[i] != 0.0f)
            return i;

    return end;
}

void JangleboltProcessor::countSilence (int start, int length) noexcept
{
    int trailing = 0;
    const auto* left = workBuffer.getReadPointer (0);
    const auto* right = workBuffer.getReadPointer (1);

    for (int i = start + length - 1; i >= start && left[i] == 0.0f && right[i] == 0.0f; --i)
        ++trailing;

    constexpr int enough = 1 << 30;
    silentInputSamples = trailing == length ? std::min (enough, silentInputSamples + length) : trailing;
}

bool JangleboltProcessor::modelHasSettled() const noexcept
{
    return voices[0].hasSettledWithin (restThreshold) && (secondVoiceMirrorsFirst || voices[1].hasSettledWithin (restThreshold));
}

void JangleboltProcessor::enterRest() noexcept
{
    // The voices keep what moves the objects exactly and drop the rest, which
    // is below the threshold; the oversampler holds nothing but that rest.
    for (auto& voice : voices)
        voice.holdAtRest();

    exactOversampler.reset();
    oversampler->reset();
    modelResting = true;
}

void JangleboltProcessor::processBlockInternal (juce::AudioBuffer<float>& buffer, bool bypassed) noexcept
{
    juce::ScopedNoDenormals noDenormals;

    const int numChannels = buffer.getNumChannels();
    const int numSamples = buffer.getNumSamples();

    if (oversampler == nullptr || numChannels == 0)
        return;

    const bool autoGainOn = rawValue (autoGainIndex) > 0.5f;
    if (autoGainRestorePending.exchange (false))
        autoGain.reset (currentSampleRate, autoGainOn, (double) pendingAutoGainDb.load());

    const auto voiceParameters = readVoiceParameters (true);
    for (auto& voice : voices)
        voice.setParameters (voiceParameters);

    mixSmoother.setTargetValue (rawValue (mixIndex));
    outputGainSmoother.setTargetValue (decibelsToOutputGain (rawValue (outputIndex)));
    bypassSmoother.setTargetValue (bypassed ? 1.0f : rawValue (bypassIndex));
    listenSmoother.setTargetValue (listenActive.load() ? 1.0f : 0.0f);

    const int n = std::min (numChannels, 2);

    if (n == 2 && secondVoiceMirrorsFirst)
        voices[1] = voices[0];
    secondVoiceMirrorsFirst = n == 1;
    std::array<float, 2> inputBlockPeak { 0.0f, 0.0f };
    std::array<float, 2> outputBlockPeak { 0.0f, 0.0f };

    const int historyPeriod = std::max (1, (int) (currentSampleRate * modelRateFactor / historyEntriesPerSecond));

    // A parameter move while resting must be smoothed exactly as the running
    // model would: run until the smoothing has arrived again.
    if (modelResting && ! modelHasSettled())
        modelResting = false;

    for (int pos = 0; pos < numSamples; pos += maxBlockSize)
    {
        const int length = std::min (numSamples - pos, maxBlockSize);

        if (restsThroughChunk (buffer, n, pos, length, historyPeriod, autoGainOn))
            continue;

        // Condition the input of both voices; a mono input feeds both.
        for (int v = 0; v < 2; ++v)
        {
            const auto* source = buffer.getReadPointer (std::min (v, n - 1), pos);
            auto* destination = workBuffer.getWritePointer (v);
            float peak = inputBlockPeak[(size_t) v];

            for (int i = 0; i < length; ++i)
            {
                const float x = conditionInput (source[i]);
                destination[i] = x;
                peak = std::max (peak, std::abs (x));
            }

            inputBlockPeak[(size_t) v] = peak;
            workBuffer.copyFrom (v + 2, 0, workBuffer, v, 0, length);
        }

        // The model runs on the chunk, or rests through digital silence; it
        // wakes on the first sample that is not zero, within the chunk.
        for (int start = 0; start < length;)
        {
            if (modelResting)
            {
                const int wake = findFirstSound (start, length);
                restModel (start, wake - start, historyPeriod);
                modelResting = wake == length;
                start = wake;
            }
            else
            {
                // Counted before the model overwrites its input with texture.
                countSilence (start, length - start);
                runModel (start, length - start, historyPeriod);
                if (restAllowed && silentInputSamples >= 4 * latencySamples && modelHasSettled())
                    enterRest();
                start = length;
            }
        }

        const int delayLength = latencySamples + 1;
        std::array<float, 2> dry { 0.0f, 0.0f };
        std::array<float, 2> wet { 0.0f, 0.0f };
        float* const mixes = blendBuffer.getWritePointer (mixRamp);
        float* const outputGains = blendBuffer.getWritePointer (outputRamp);
        float* const bypasses = blendBuffer.getWritePointer (bypassRamp);
        float* const listens = blendBuffer.getWritePointer (listenRamp);

        // The ramps, the latency-aligned dry signal and the auto gain's
        // correction, sample by sample.
        for (int i = 0; i < length; ++i)
        {
            mixes[i] = mixSmoother.getNextValue();
            outputGains[i] = outputGainSmoother.getNextValue();
            bypasses[i] = bypassSmoother.getNextValue();
            listens[i] = listenSmoother.getNextValue();

            // The next slot round the line; a comparison, not a division, per sample.
            const int readIndex = dryDelayWriteIndex + 1 == delayLength ? 0 : dryDelayWriteIndex + 1;

            for (int ch = 0; ch < n; ++ch)
            {
                auto& line = dryDelay[(size_t) ch];
                line[(size_t) dryDelayWriteIndex] = conditionInput (buffer.getSample (ch, pos + i));
                dry[(size_t) ch] = line[(size_t) readIndex];
                wet[(size_t) ch] = workBuffer.getSample (ch, i);
                blendBuffer.setSample (alignedDry + ch, i, dry[(size_t) ch]);
            }

            autoGainCorrections[(size_t) i] = autoGain.processDecibels (dry.data(), wet.data(), n, (double) mixes[i], autoGainOn);
            dryDelayWriteIndex = readIndex;
        }

        // The corrections as gains, many per call.
        AutoGainStage::gainsFor (autoGainCorrections.data(), autoGainGains.data(), length);

        for (int i = 0; i < length; ++i)
        {
            const float g = mixes[i];
            const float f = outputGains[i];
            const float e = bypasses[i];
            const float d = listens[i];
            const float a = (float) autoGainGains[(size_t) i];

            for (int ch = 0; ch < n; ++ch)
            {
                const float band = workBuffer.getSample (ch + 2, i);
                const float dryValue = blendBuffer.getSample (alignedDry + ch, i);
                const float wetValue = workBuffer.getSample (ch, i);
                float y = ((g * wetValue + (1.0f - g) * dryValue) * a * f * (1.0f - d) + d * band) * (1.0f - e)
                          + e * dryValue;

                if (! std::isfinite (y))
                    y = 0.0f;

                buffer.setSample (ch, pos + i, y);
                outputBlockPeak[(size_t) ch] = std::max (outputBlockPeak[(size_t) ch], std::abs (y));

                if (std::abs (y) >= 1.0f)
                    outputClipped.store (true);
            }
        }
    }

    for (int ch = 2; ch < numChannels; ++ch)
        buffer.clear (ch, 0, numSamples);

    const double fall = std::exp (-(double) numSamples / (currentSampleRate * meterFallSeconds));
    for (size_t k = 0; k < 2; ++k)
    {
        const size_t source = n == 1 ? 0 : k;
        inputPeak[k].store (std::max ((float) ((double) inputPeak[k].load() * fall), inputBlockPeak[source]));
        outputPeak[k].store (std::max ((float) ((double) outputPeak[k].load() * fall), outputBlockPeak[source]));
    }

    const double texturePeak = std::max (voices[0].getTexturePeak(), n > 1 ? voices[1].getTexturePeak() : 0.0);
    contactLevel.store ((float) texturePeak);
    triggerLevel.store ((float) voices[0].getTriggerPeak());
    objectPosition.store ((float) voices[0].getObjectPosition());
    autoGainDb.store ((float) autoGain.getAppliedDb());
}
