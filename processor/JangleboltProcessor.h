#pragma once

#include "processor/AutoGainStage.h"
#include "processor/ContactVoice.h"
#include "processor/ExactOversampler.h"
#include "processor/Parameters.h"
#include "state/SoundSnapshot.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>
#include <memory>
#include <vector>

/** The Janglebolt audio processor: owns the parameters, the signal path, the
    values published for the editor and the whole sound state (presets,
    undo/redo history and A/B slots). */
class JangleboltProcessor final : public juce::AudioProcessor
{
public:
    JangleboltProcessor();
    ~JangleboltProcessor() override;

    //==============================================================================
    const juce::String getName() const override;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;
    bool hasEditor() const override;
    juce::AudioProcessorEditor* createEditor() override;
    juce::AudioProcessorParameter* getBypassParameter() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    /** Returns the prepared signal path to rest, set to the current parameter
        values, as prepareToPlay leaves it, without allocating: for a shell
        whose host sets its values only with the first block (the audio thread
        may call it between blocks). Does nothing before the first prepareToPlay. */
    void restartFromRest() noexcept;
    void releaseResources() override;

    using juce::AudioProcessor::processBlock;
    using juce::AudioProcessor::processBlockBypassed;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    //==============================================================================
    // Sound-state operations. All but getParameterValue take stateLock.

    /** Plain value of a parameter, or 0 for an unknown ID. Lock-free. */
    float getParameterValue (const juce::String& parameterId) const;
    /** Sets a plain value as an undoable, host-gestured change. */
    void setParameterValue (const juce::String& parameterId, float plainValue);
    void beginTransaction();
    void endTransaction();
    void beginParameterGesture (const juce::String& parameterId);
    void endParameterGesture (const juce::String& parameterId);
    /** Closes an open drag and every open transaction (at most one undo step). */
    void finishPendingEdits();
    /** A mark in the undo history: every step recorded from now on comes after it. */
    std::uint64_t markUndoHistory() const;
    /** Turns the steps recorded since `mark` into one step, from the sound
        before the first to the sound after the last (none when they cancel
        out). A double-click uses it: the press that starts it may already
        have recorded a step of its own. Nothing happens while an edit is
        open, or when a step recorded since then was undone. */
    void joinStepsSince (std::uint64_t mark);
    bool canUndo() const;
    bool canRedo() const;
    void undo();
    void redo();
    void applySnapshot (const janglebolt::SoundSnapshot& snapshot);
    void selectABSlot (int index);
    int getActiveABSlot() const;
    void copyActiveToOtherSlot();
    void loadFactoryPreset (int index);
    [[nodiscard]] juce::Result savePresetFile (const juce::File& file);
    [[nodiscard]] juce::Result loadPresetFile (const juce::File& file);
    juce::String getPresetName() const;
    bool isPresetModified() const;

    janglebolt::SoundSnapshot captureSnapshot() const;
    /** Normalised values of the 12 preset parameters, 9 decimals, comma-joined. */
    juce::String makePresetReference() const;
    /** Sets presetName and presetReference; callers other than the constructor hold stateLock. */
    void setCurrentPreset (const juce::String& name);

    juce::AudioProcessorValueTreeState& getValueTreeState() noexcept { return parameters; }
    juce::RangedAudioParameter* getParameterById (const juce::String& parameterId) const;
    int getLatencySamplesInternal() const noexcept { return latencySamples; }
    int getMaxBlockSize() const noexcept { return maxBlockSize; }
    /** True while the model rests through digital silence (read on the audio thread, or when it is idle). */
    bool isModelResting() const noexcept { return modelResting; }

    //==============================================================================
    // Members, in the order the rest of the product relies on.

    juce::AudioProcessorValueTreeState parameters;

    // Editor settings stored with the plug-in state.
    std::atomic<int> palette { 0 };
    std::atomic<int> previousPalette { 0 };
    std::atomic<int> editorWidth { 1200 };
    std::atomic<int> editorHeight { 840 };
    std::atomic<bool> reducedMotion { false };
    std::atomic<bool> mixLocked { false };
    std::atomic<bool> outputLocked { true };

    std::atomic<bool> listenActive { false };
    std::atomic<bool> outputClipped { false };

    // Values published by the audio thread for the editor.
    std::array<std::atomic<float>, 2> inputPeak {};
    std::array<std::atomic<float>, 2> outputPeak {};
    std::atomic<float> contactLevel { 0.0f };
    std::atomic<float> triggerLevel { 0.0f };
    std::atomic<float> objectPosition { 0.0f };
    std::atomic<float> autoGainDb { 0.0f };

    static constexpr int surfaceHistorySize = 128;
    std::array<std::atomic<float>, surfaceHistorySize> surfaceHistory {};

private:
    friend class JangleboltProcessorTestAccess;

    void processBlockInternal (juce::AudioBuffer<float>& buffer, bool bypassed) noexcept;
    // Pieces of a chunk of workBuffer: the model running, or resting in silence.
    void runModel (int start, int length, int historyPeriod) noexcept;
    void restModel (int start, int length, int historyPeriod) noexcept;
    void restVoices (int length, int historyPeriod) noexcept;
    bool restsThroughChunk (juce::AudioBuffer<float>& buffer, int n, int pos, int length, int historyPeriod, bool autoGainOn) noexcept;
    void advanceSurfaceHistory (int modelSamples, int historyPeriod) noexcept;
    int findFirstSound (int start, int end) const noexcept;
    void countSilence (int start, int length) noexcept;
    bool modelHasSettled() const noexcept;
    void enterRest() noexcept;
    janglebolt::VoiceParameters readVoiceParameters (bool orderTriggerEdges) const noexcept;
    float rawValue (int index) const noexcept { return parameterValues[(size_t) index]->load(); }

    // Sound state (guarded by stateLock unless atomic).
public:
    juce::CriticalSection stateLock;

private:
    std::vector<janglebolt::HistoryEntry> undoHistory;
    std::vector<janglebolt::HistoryEntry> redoHistory;
    janglebolt::SoundSnapshot transactionStart;
    std::array<janglebolt::SoundSnapshot, 2> abSlots;
    int activeAB = 0;
    int transactionDepth = 0;
    std::uint64_t recordedSteps = 0;
    juce::String gestureParameterId;
    /** Children of a restored state that a later version may have written but
        that must never reach a parameter; kept aside and saved again. */
    std::vector<juce::ValueTree> setAsideStateChildren;

    /** The last answer of isPresetModified and what it was computed from: the
        editor asks 30 times a second, and the answer only changes with the
        preset values or the stored reference. */
    struct PresetModifiedAnswer
    {
        std::array<float, janglebolt::numPresetParameters> values{};
        juce::String storedReference;
        bool modified = false;
        bool valid = false;
    };
    mutable PresetModifiedAnswer lastPresetModifiedAnswer;

    /** After a restore, brings every parameter to the exact normalised value
        it had when the state was saved, where its plain value alone cannot. */
    void restoreExactNormalisedValues (const janglebolt::SoundSnapshot& savedLiveSound,
                                       const std::vector<float>& savedPlainValues);

    /** True for "mix" while Lock Mix is on and "output" while Lock Output is
        on: preset loads leave those alone. Takes a presetParameterIds index. */
    bool isPresetParameterLocked (int presetParameterIndex) const noexcept;

    // Signal path (audio thread, sized in prepareToPlay).
    std::array<janglebolt::ContactVoice, 2> voices;
    // A mono input feeds both voices the same samples and parameters, so the
    // second would compute exactly what the first does and nothing reads it:
    // while this is set it stands still, and takes the first one's state the
    // moment a block with two channels needs it.
    bool secondVoiceMirrorsFirst = false;
    std::unique_ptr<juce::dsp::Oversampling<float>> oversampler;
    // The same filters computed faster; used whenever it matches the framework's to the bit.
    janglebolt::ExactOversampler exactOversampler;
    bool useExactOversampler = false;
    // Rest detection: the model sleeps through long digital silence.
    bool modelResting = false;
    int silentInputSamples = 0;
    bool restAllowed = true; // tests compare with a model that never rests
    juce::AudioBuffer<float> workBuffer;
    // Per host sample of a chunk, between the passes of the output stage:
    // the four ramps and the aligned dry signal of each channel, and the auto
    // gain's corrections in dB and as gains.
    enum BlendChannel { mixRamp, outputRamp, bypassRamp, listenRamp, alignedDry, numBlendChannels = alignedDry + 2 };
    juce::AudioBuffer<float> blendBuffer;
    std::vector<double> autoGainCorrections, autoGainGains;
    std::array<std::vector<float>, 2> dryDelay;
    int dryDelayWriteIndex = 0;
    int latencySamples = 0;

    int maxBlockSize = 512;
    int surfaceHistoryIndex = 0;
    int historyTickCounter = 0;
    double currentSampleRate = 48000.0;

    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> mixSmoother;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> outputGainSmoother;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> bypassSmoother;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> listenSmoother;

    janglebolt::AutoGainStage autoGain;

public:
    std::atomic<bool> autoGainRestorePending { false };
    std::atomic<float> pendingAutoGainDb { 0.0f };

private:
    std::array<std::atomic<float>*, janglebolt::numParameters> parameterValues {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (JangleboltProcessor)
};

/** Where user presets live: <app data>/Pellmoor Works/Janglebolt/User Presets.
    Asking does not create the folder. */
juce::File getUserPresetsFolder();
