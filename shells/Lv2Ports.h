#pragma once

// The LV2 plug-in's ports, in index order. Hosts keep port values by symbol,
// and some by index: the audio ports and the three host ports keep the
// symbols the earlier release's ports had, so a project saved with it finds
// its "enabled" value again and nothing of it lands on a parameter.

#include "processor/Parameters.h"

#include <cstdint>

namespace janglebolt::lv2
{

enum PortIndex : uint32_t
{
    audioInLeft = 0,
    audioInRight,
    audioOutLeft,
    audioOutRight,
    // One control input per parameter, in the parameter table's order.
    firstParameterPort,
    latencyPort = firstParameterPort + numParameters,
    freeWheelingPort,
    enabledPort,
    numPorts
};

constexpr const char* audioPortSymbols[] = { "audio_in_1", "audio_in_2", "audio_out_1", "audio_out_2" };
constexpr const char* latencySymbol = "latency";
constexpr const char* freeWheelingSymbol = "freeWheeling";
constexpr const char* enabledSymbol = "enabled";

constexpr uint32_t parameterPort (int parameterIndex) noexcept
{
    return firstParameterPort + (uint32_t)parameterIndex;
}

/** The plug-in's address; hosts identify it by this for good. */
constexpr const char* pluginUri = "https://pellmoorworks.com/plugins/janglebolt";
/** Its editor's address. */
constexpr const char* uiUri = "https://pellmoorworks.com/plugins/janglebolt:UI";
/** The state property holding the whole saved sound: the earlier release
    wrote it too (the framework's base64 of the binary XML state), so one
    reader serves both and a project saved now still opens in that release. */
constexpr const char* stateUri = "https://pellmoorworks.com/plugins/janglebolt:StateString";
/** A factory preset's state property: the index of the preset to load. */
constexpr const char* factoryPresetUri = "https://pellmoorworks.com/plugins/janglebolt#factoryPreset";

} // namespace janglebolt::lv2
