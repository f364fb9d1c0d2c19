/*
 * Describes the plug-in to the host and brings its signal path to a playable state. The
 * constructor looks up each parameter's atomic value once, and rawValue later reads through those
 * cached pointers. prepareToPlay stores the rate and block size, allocates the buffers and the
 * oversampler and derives the latency, then ends in restartFromRest, which clears the running
 * state and loads the current parameter values into the voices, smoothers and auto gain. Sizing
 * belongs in the first and clearing in the second, because the second may run between audio
 * blocks.
 */
#include "processor/JangleboltProcessor.h"

#include "editor/JangleboltEditor.h"

using namespace janglebolt;

namespace
{
    constexpr double tailSeconds = 2.5;
    constexpr int minimumBlockSize = 32;
    constexpr size_t oversamplingChannels = 4;
    // The factor as a power of two: 2^2 = 4. It must agree with oversamplingFactor, which sets the
    // rate the voices are told.
    constexpr size_t oversamplingFactorExponent = 2;
    constexpr double oversamplingFactor = 4.0;
    constexpr double mixRampSeconds = 0.015;
    constexpr double outputRampSeconds = 0.015;
    constexpr double bypassRampSeconds = 0.012;
    constexpr double listenRampSeconds = 0.012;
} // namespace

JangleboltProcessor::JangleboltProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, "JangleboltState", createParameterLayout())
{
    for (auto& peak : inputPeak)
        peak.store (0.0f);
    for (auto& peak : outputPeak)
        peak.store (0.0f);
    for (auto& entry : surfaceHistory)
        entry.store (0.0f);

    // A fresh instance is the first factory preset, and both A/B slots hold it.
    setCurrentPreset ("Loose Bridge");
    abSlots[1] = captureSnapshot();
    abSlots[0] = abSlots[1];

    // Entry i belongs to row i of parameterTable, so the index constants passed to rawValue must
    // follow the table's order. The pointers are null until this loop has run, so nothing called
    // earlier in the constructor may use rawValue.
    for (size_t i = 0; i < parameterValues.size(); ++i)
    {
        parameterValues[i] = parameters.getRawParameterValue (parameterTable[i].id);
        jassert (parameterValues[i] != nullptr);
    }
}

JangleboltProcessor::~JangleboltProcessor() = default;

//==============================================================================
const juce::String JangleboltProcessor::getName() const { return "Janglebolt"; }
double JangleboltProcessor::getTailLengthSeconds() const { return tailSeconds; }
bool JangleboltProcessor::acceptsMidi() const { return false; }
bool JangleboltProcessor::producesMidi() const { return false; }
bool JangleboltProcessor::isMidiEffect() const { return false; }
bool JangleboltProcessor::hasEditor() const { return true; }

juce::AudioProcessorEditor* JangleboltProcessor::createEditor()
{
    return new JangleboltEditor (*this);
}

juce::AudioProcessorParameter* JangleboltProcessor::getBypassParameter() const
{
    // JUCE hosts that support a bypass parameter switch this one instead of calling
    // processBlockBypassed.
    return parameters.getParameter ("bypass");
}

int JangleboltProcessor::getNumPrograms() { return 1; }
int JangleboltProcessor::getCurrentProgram() { return 0; }
void JangleboltProcessor::setCurrentProgram (int) {}
// Hosts list the one program by name and show an empty name as a blank entry;
// selecting it still does nothing, and nothing stored depends on the name.
const juce::String JangleboltProcessor::getProgramName (int) { return "Default"; }
void JangleboltProcessor::changeProgramName (int, const juce::String&) {}

bool JangleboltProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto input = layouts.getMainInputChannelSet();
    const auto output = layouts.getMainOutputChannelSet();

    // Mono to mono and stereo to stereo pass; mono to stereo fails the first test, and a disabled
    // pair fails the second.
    return input == output
           && (output == juce::AudioChannelSet::mono() || output == juce::AudioChannelSet::stereo());
}

juce::RangedAudioParameter* JangleboltProcessor::getParameterById (const juce::String& parameterId) const
{
    return parameters.getParameter (parameterId);
}

//==============================================================================
VoiceParameters JangleboltProcessor::readVoiceParameters (bool orderTriggerEdges) const noexcept
{
    // Each value is loaded on its own, so a change arriving meanwhile can show in some fields and
    // not in others.
    VoiceParameters snapshot;
    snapshot.contact = (double) rawValue (contactIndex);
    snapshot.tightness = (double) rawValue (tightnessIndex);
    snapshot.weight = (double) rawValue (weightIndex);
    snapshot.decay = (double) rawValue (decayIndex);
    snapshot.sensitivity = (double) rawValue (sensitivityIndex);
    snapshot.tone = (double) rawValue (toneIndex);

    const auto low = (double) rawValue (triggerLowIndex);
    const auto high = (double) rawValue (triggerHighIndex);
    // With low at 0.7 and high at 0.3, ordering gives the edges 0.3 and 0.7; without it they stay
    // crossed.
    snapshot.lowEdge = orderTriggerEdges ? std::min (low, high) : low;
    snapshot.highEdge = orderTriggerEdges ? std::max (low, high) : high;

    // Choices are stored as floats; truncation toward zero gives the index.
    snapshot.material = static_cast<int> (rawValue (materialIndex));
    snapshot.behavior = static_cast<int> (rawValue (behaviorIndex));
    return snapshot;
}

void JangleboltProcessor::prepareToPlay (double sampleRate, int maximumBlockSize)
{
    currentSampleRate = sampleRate;
    // An announced block of 16 gives 32, while 512 stays 512. Everything sized below uses this
    // value, not the host's.
    maxBlockSize = std::max (minimumBlockSize, maximumBlockSize);

    // Preparing again with the same size keeps the existing storage.
    if (workBuffer.getNumChannels() != (int) oversamplingChannels || workBuffer.getNumSamples() != maxBlockSize)
        workBuffer.setSize ((int) oversamplingChannels, maxBlockSize);
    if (blendBuffer.getNumSamples() != maxBlockSize)
        blendBuffer.setSize (numBlendChannels, maxBlockSize);
    autoGainCorrections.assign ((size_t) maxBlockSize, 0.0);
    autoGainGains.assign ((size_t) maxBlockSize, 1.0);

    oversampler.reset();
    oversampler = std::make_unique<juce::dsp::Oversampling<float>> (oversamplingChannels,
                                                                    oversamplingFactorExponent,
                                                                    juce::dsp::Oversampling<float>::filterHalfBandFIREquiripple,
                                                                    true,
                                                                    true);
    oversampler->initProcessing ((size_t) maxBlockSize);
    useExactOversampler = exactOversampler.prepare (*oversampler, maxBlockSize);
    // The oversampler's last constructor flag asks for a whole-sample latency, so the dry delay
    // can match it exactly.
    latencySamples = juce::roundToInt (oversampler->getLatencyInSamples());
    setLatencySamples (latencySamples);

    // One slot more than the delay: with a latency of 60, a ring of 61 holds the newest sample and
    // the one 60 samples before it. Zero latency still leaves one valid slot.
    for (auto& line : dryDelay)
        line.assign ((size_t) latencySamples + 1, 0.0f);

    // Must stay last, since it uses the rate, the oversampler choice and the delay lines set
    // above.
    restartFromRest();
}

void JangleboltProcessor::restartFromRest() noexcept
{
    if (oversampler == nullptr)
        return;

    const auto sampleRate = currentSampleRate;
    oversampler->reset();
    if (useExactOversampler)
        exactOversampler.reset();
    modelResting = false;
    silentInputSamples = 0;

    // Filling keeps each line's length, so nothing is allocated.
    for (auto& line : dryDelay)
        std::fill (line.begin(), line.end(), 0.0f);
    dryDelayWriteIndex = 0;

    // The voices get the edges as stored; every block hands them over ordered.
    const auto voiceParameters = readVoiceParameters (false);
    for (auto& voice : voices)
    {
        voice.setParameters (voiceParameters);
        // At 48000 Hz the voices run at 192000 Hz.
        voice.reset (oversamplingFactor * sampleRate);
    }

    // These calls set the ramp lengths, about 720 samples for 15 ms at 48000 Hz. The values set
    // afterwards take effect at once, so playback doesn't start with a fade from old settings.
    mixSmoother.reset (sampleRate, mixRampSeconds);
    outputGainSmoother.reset (sampleRate, outputRampSeconds);
    bypassSmoother.reset (sampleRate, bypassRampSeconds);
    listenSmoother.reset (sampleRate, listenRampSeconds);

    mixSmoother.setCurrentAndTargetValue (rawValue (janglebolt::mixIndex));
    outputGainSmoother.setCurrentAndTargetValue (decibelsToOutputGain (rawValue (janglebolt::outputIndex)));
    bypassSmoother.setCurrentAndTargetValue (rawValue (janglebolt::bypassIndex) > 0.5f ? 1.0f : 0.0f);
    listenSmoother.setCurrentAndTargetValue (0.0f);

    listenActive.store (false);

    const bool autoGainOn = rawValue (janglebolt::autoGainIndex) > 0.5f;
    // The exchange consumes the restored value: the first restart after a restore starts from it,
    // later ones from the last published correction. The flag is tested before the value is read,
    // so whoever restores must store the value before raising the flag.
    const double initialDb = autoGainRestorePending.exchange (false) ? (double) pendingAutoGainDb.load()
                                                                     : (double) autoGainDb.load();
    autoGain.reset (sampleRate, autoGainOn, initialDb);

    outputClipped.store (false);
    surfaceHistoryIndex = 0;
    historyTickCounter = 0;
    for (auto& entry : surfaceHistory)
        entry.store (0.0f);
}

// The buffers and oversampler stay allocated, so restartFromRest still works after this call.
void JangleboltProcessor::releaseResources() {}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new JangleboltProcessor();
}
