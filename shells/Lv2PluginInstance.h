#pragma once

// One instance of the LV2 plug-in: the host's ports in, the processor's own
// operations out.
//
// Parameters are control ports. A port's value reaches the processor when it
// differs from the value the port held at the previous run: what the host
// sets (a dialog, lv2apply -c, mod-host's param_set, automation) is applied,
// and a port the host merely leaves at its last value changes nothing.
//
// Saved state holds the whole sound (the parameters too), so a restore is the
// sound's word: the port values at the next run (or activate) become the new
// baseline instead of being applied. Hosts restore either before activate
// (jalv: instantiate, connect_port, restore, activate, run) or after it
// (Ardour 7: instantiate, connect_port, activate, run, deactivate, activate,
// restore, run), and never run the plug-in during a restore. A project saved
// with the earlier release holds no port values for these ports, so the host
// leaves them at their defaults: with this rule those defaults never
// overwrite the restored sound, and a project saved now (ports and state
// agree) reopens exactly.
//
// run() takes no lock and allocates nothing: a port's value goes into the
// parameter object and into the live value the audio side reads, both plain
// atomic stores. The parameter state's tree, which a save writes out, is
// brought up to date from those live values when the host saves.

#include "processor/JangleboltProcessor.h"
#include "shells/Lv2Ports.h"

#include <lv2/core/lv2.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <array>
#include <atomic>
#include <memory>

namespace janglebolt::lv2
{

class PluginInstance
{
public:
    /** Block length prepared when the host gives none. */
    static constexpr int defaultMaxBlock = 4096;
    /** The most ever prepared: run() splits longer blocks anyway, and a host
        announcing a million frames should not cost the memory for them. */
    static constexpr int largestPreparedBlock = 8192;

    PluginInstance (double sampleRate, const LV2_Feature* const* features);
    ~PluginInstance();

    void connectPort (uint32_t port, void* data) noexcept;
    void activate();
    void run (uint32_t numFrames) noexcept;
    void deactivate() noexcept;

    LV2_State_Status save (LV2_State_Store_Function store, LV2_State_Handle handle);
    LV2_State_Status restore (LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle);

    JangleboltProcessor& getProcessor() noexcept { return *processor; }
    /** The live value a port last gave the parameter, and how many times a
        port has given it one: the editor does not report those values back
        to the host. Any thread. */
    struct TakenFromPort
    {
        float value;
        uint32_t count;
    };
    TakenFromPort getValueTakenFromPort (int parameterIndex) const noexcept
    {
        const auto index = (size_t)parameterIndex;
        const auto count = portTakes[index].load (std::memory_order_acquire);
        return { valuesTakenFromPorts[index].load (std::memory_order_relaxed), count };
    }
    int getPreparedMaxBlock() const noexcept { return maxBlock; }

private:
    void prepare();
    /** True when a port changed a parameter or a restore set the sound. */
    bool applyControlPorts() noexcept;
    bool applyPortValue (int parameterIndex, float portValue) noexcept;
    void noteTakenFromPort (size_t index, float live) noexcept;
    void bringStateTreeUpToDate();

    // The framework's runtime (message manager, fonts) lives as long as the
    // last instance; no message loop runs here, so no thread starts.
    juce::ScopedJuceInitialiser_GUI frameworkRuntime;
    std::unique_ptr<JangleboltProcessor> processor;
    std::array<juce::RangedAudioParameter*, numParameters> parameterObjects{};
    std::array<std::atomic<float>*, numParameters> liveValues{};

    double sampleRate;
    int maxBlock = defaultMaxBlock;

    std::array<const float*, 2> audioIn{};
    std::array<float*, 2> audioOut{};
    std::array<const float*, numParameters> parameterPorts{};
    float* latencyOut = nullptr;
    const float* enabledIn = nullptr;

    // NaN until a run has seen the port, so the first run applies every
    // value the host has set.
    std::array<float, numParameters> previousPortValues{};
    std::array<std::atomic<float>, numParameters> valuesTakenFromPorts{};
    std::array<std::atomic<uint32_t>, numParameters> portTakes{};
    std::atomic<bool> baselinePending{ false };
    // Prepared and not run since: nothing has sounded yet.
    bool atRest = true;

    juce::AudioBuffer<float> scratch;
    juce::MidiBuffer noMidi;

    const LV2_URID_Map* uridMap = nullptr;
    LV2_URID atomString = 0;
    LV2_URID atomInt = 0;
    LV2_URID stateKey = 0;
    LV2_URID factoryPresetKey = 0;
};

} // namespace janglebolt::lv2
