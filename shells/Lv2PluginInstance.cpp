#include "shells/Lv2PluginInstance.h"

#include "shells/Lv2BlockLength.h"
#include "shells/Lv2StateText.h"
#include "state/FactoryPresets.h"

#include <lv2/atom/atom.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace janglebolt::lv2
{
namespace
{
    const LV2_URID_Map* findUridMap (const LV2_Feature* const* features) noexcept
    {
        if (features == nullptr)
            return nullptr;

        for (auto* const* feature = features; *feature != nullptr; ++feature)
            if ((*feature)->URI != nullptr && std::strcmp ((*feature)->URI, LV2_URID__map) == 0)
                return static_cast<const LV2_URID_Map*> ((*feature)->data);

        return nullptr;
    }

    /** A port value as the parameter takes it: inside its range, a whole number
        for a choice, and for a switch LV2's reading of a toggle (above 0 is on). */
    float toParameterPlainValue (const ParameterSpec& spec, float portValue) noexcept
    {
        switch (spec.kind)
        {
            case ParameterKind::toggle:
                return portValue > 0.0f ? 1.0f : 0.0f;
            case ParameterKind::choice:
                return std::clamp (std::round (portValue), spec.start, spec.end);
            case ParameterKind::continuous:
                break;
        }
        return std::clamp (portValue, spec.start, spec.end);
    }
} // namespace

PluginInstance::PluginInstance (double rate, const LV2_Feature* const* features)
    : processor (std::make_unique<JangleboltProcessor>()),
      sampleRate (rate > 0.0 && std::isfinite (rate) ? rate : 48000.0)
{
    for (int i = 0; i < numParameters; ++i)
    {
        parameterObjects[(size_t)i] = processor->getParameterById (parameterTable[(size_t)i].id);
        liveValues[(size_t)i] = processor->getValueTreeState().getRawParameterValue (parameterTable[(size_t)i].id);
        jassert (parameterObjects[(size_t)i] != nullptr && liveValues[(size_t)i] != nullptr);
    }
    previousPortValues.fill (std::numeric_limits<float>::quiet_NaN());
    for (auto& value : valuesTakenFromPorts)
        value.store (std::numeric_limits<float>::quiet_NaN());

    if (const auto hostMax = readHostMaxBlockLength (features); hostMax != 0)
        maxBlock = (int)std::min<uint32_t> (hostMax, (uint32_t)largestPreparedBlock);

    uridMap = findUridMap (features);
    if (uridMap != nullptr && uridMap->map != nullptr)
    {
        atomString = uridMap->map (uridMap->handle, LV2_ATOM__String);
        atomInt = uridMap->map (uridMap->handle, LV2_ATOM__Int);
        stateKey = uridMap->map (uridMap->handle, stateUri);
        factoryPresetKey = uridMap->map (uridMap->handle, factoryPresetUri);
    }
    else
    {
        uridMap = nullptr;
    }

    // Prepared now so that the latency is known before activate; activate
    // prepares again, which starts the signal path from rest.
    prepare();
}

PluginInstance::~PluginInstance()
{
    processor.reset();
}

void PluginInstance::prepare()
{
    scratch.setSize (2, maxBlock, false, true, false);
    processor->setRateAndBufferSizeDetails (sampleRate, maxBlock);
    processor->prepareToPlay (sampleRate, maxBlock);
    atRest = true;
}

void PluginInstance::connectPort (uint32_t port, void* data) noexcept
{
    if (port == audioInLeft || port == audioInRight)
        audioIn[port - audioInLeft] = static_cast<const float*> (data);
    else if (port == audioOutLeft || port == audioOutRight)
        audioOut[port - audioOutLeft] = static_cast<float*> (data);
    else if (port >= firstParameterPort && port < latencyPort)
        parameterPorts[port - firstParameterPort] = static_cast<const float*> (data);
    else if (port == latencyPort)
        latencyOut = static_cast<float*> (data);
    else if (port == enabledPort)
        enabledIn = static_cast<const float*> (data);
    // The free-wheeling port only keeps its symbol for hosts that restore by
    // symbol; offline rendering sounds the same as real time here.
}

void PluginInstance::activate()
{
    // The values the host has set by now are the sound the signal path
    // starts from, as they would be for a processor set up before playing:
    // nothing glides towards them from the defaults.
    applyControlPorts();
    prepare();
}

void PluginInstance::deactivate() noexcept {}

void PluginInstance::noteTakenFromPort (size_t index, float live) noexcept
{
    valuesTakenFromPorts[index].store (live, std::memory_order_relaxed);
    portTakes[index].fetch_add (1, std::memory_order_release);
}

bool PluginInstance::applyPortValue (int parameterIndex, float portValue) noexcept
{
    const auto index = (size_t)parameterIndex;
    auto* parameter = parameterObjects[index];
    const auto normalised = parameter->convertTo0to1 (toParameterPlainValue (parameterTable[index], portValue));

    if (parameter->getValue() == normalised)
    {
        noteTakenFromPort (index, liveValues[index]->load());
        return false;
    }

    // What setValueNotifyingHost leaves behind, without its listener locks:
    // the parameter's value and the live value the audio side reads, the
    // latter exactly as the value-tree state derives it.
    parameter->setValue (normalised);
    const auto live = parameter->convertFrom0to1 (parameter->getValue());
    liveValues[index]->store (live);
    noteTakenFromPort (index, live);
    return true;
}

bool PluginInstance::applyControlPorts() noexcept
{
    const bool baseline = baselinePending.exchange (false);
    bool changed = baseline;

    for (int i = 0; i < numParameters; ++i)
    {
        const auto* port = parameterPorts[(size_t)i];
        if (port == nullptr)
            continue;

        const float value = *port;
        if (!std::isfinite (value))
            continue;

        auto& previous = previousPortValues[(size_t)i];
        if (!baseline && !(value == previous))
            changed = applyPortValue (i, value) || changed;

        previous = value;
    }
    return changed;
}

void PluginInstance::run (uint32_t numFrames) noexcept
{
    // Some hosts connect and set the control ports only with the first block
    // (ffmpeg's filter, which never activates), and some restore a project
    // after activate (Ardour 7: activate, run, deactivate, activate, restore,
    // run): the signal path, still at rest, starts from the values set or
    // restored instead of gliding to them.
    if (applyControlPorts() && atRest)
        processor->restartFromRest();
    if (numFrames > 0)
        atRest = false;

    if (latencyOut != nullptr)
        *latencyOut = (float)processor->getLatencySamplesInternal();

    const bool hostBypassed = enabledIn != nullptr && !(*enabledIn > 0.0f);

    for (uint32_t done = 0; done < numFrames;)
    {
        const auto length = (int)std::min<uint32_t> ((uint32_t)maxBlock, numFrames - done);

        for (int channel = 0; channel < 2; ++channel)
        {
            auto* destination = scratch.getWritePointer (channel);
            if (const auto* source = audioIn[(size_t)channel])
                std::copy (source + done, source + done + length, destination);
            else
                std::fill (destination, destination + length, 0.0f);
        }

        // A view of the scratch channels: no allocation for two channels.
        juce::AudioBuffer<float> block (scratch.getArrayOfWritePointers(), 2, length);
        if (hostBypassed)
            processor->processBlockBypassed (block, noMidi);
        else
            processor->processBlock (block, noMidi);

        for (int channel = 0; channel < 2; ++channel)
            if (auto* destination = audioOut[(size_t)channel])
                std::copy (
                    scratch.getReadPointer (channel), scratch.getReadPointer (channel) + length, destination + done);

        done += (uint32_t)length;
    }
}

void PluginInstance::bringStateTreeUpToDate()
{
    // Values set from ports bypass the value-tree state's own bookkeeping,
    // which writes a changed value into its tree only when told through the
    // parameter's listeners: the tree takes them from the live values here.
    auto& tree = processor->getValueTreeState().state;
    for (int i = 0; i < numParameters; ++i)
    {
        auto child = tree.getChildWithProperty ("id", parameterTable[(size_t)i].id);
        const auto live = liveValues[(size_t)i]->load();
        if (child.isValid() && !((float)child.getProperty ("value") == live))
            child.setProperty ("value", live, nullptr);
    }
}

LV2_State_Status PluginInstance::save (LV2_State_Store_Function store, LV2_State_Handle handle)
{
    if (uridMap == nullptr || store == nullptr)
        return LV2_STATE_ERR_NO_FEATURE;

    bringStateTreeUpToDate();

    juce::MemoryBlock block;
    processor->getStateInformation (block);
    const auto text = encodeStateText (block);
    return store (handle,
                  stateKey,
                  text.toRawUTF8(),
                  text.getNumBytesAsUTF8() + 1,
                  atomString,
                  LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
}

LV2_State_Status PluginInstance::restore (LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle)
{
    if (uridMap == nullptr || retrieve == nullptr)
        return LV2_STATE_ERR_NO_FEATURE;

    size_t size = 0;
    uint32_t type = 0;
    uint32_t flags = 0;

    if (const auto* preset = retrieve (handle, factoryPresetKey, &size, &type, &flags); preset != nullptr)
    {
        int32_t index = -1;
        if (type != atomInt || size != sizeof index)
            return LV2_STATE_ERR_BAD_TYPE;
        std::memcpy (&index, preset, sizeof index);
        if (index < 0 || index >= numFactoryPresets)
            return LV2_STATE_ERR_UNKNOWN;

        processor->loadFactoryPreset (index);
        baselinePending = true;
        return LV2_STATE_SUCCESS;
    }

    const auto* data = static_cast<const char*> (retrieve (handle, stateKey, &size, &type, &flags));
    if (data == nullptr)
        return LV2_STATE_ERR_NO_PROPERTY;
    if (type != atomString)
        return LV2_STATE_ERR_BAD_TYPE;

    // The stored text ends with its terminating zero; one without it is
    // read to its stated size and no further.
    const auto length = size > 0 && data[size - 1] == '\0' ? size - 1 : size;
    juce::MemoryBlock block;
    if (!decodeStateText (data, length, block))
        return LV2_STATE_ERR_UNKNOWN;

    // The processor validates the whole state and keeps its sound when the
    // state is unusable; the ports are rebased either way, as the host's
    // values belong to the state it meant to restore.
    processor->setStateInformation (block.getData(), (int)block.getSize());
    baselinePending = true;
    return LV2_STATE_SUCCESS;
}

} // namespace janglebolt::lv2
