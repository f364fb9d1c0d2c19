/*
 * Drives one LV2 plug-in through lilv the way a small host would. The constructor loads the bundle
 * into its own world and looks the plug-in up; instances are then created, run block by block, and
 * saved or restored. Each instance shares its control values with the plug-in by address: the
 * ports point into the controls vector, so setting a value or restoring a state needs no further
 * call before the next run. URIDs come from one table shared by the plug-in and lilv's state code.
 * Instances have to be destroyed before the host, whose world owns what they were made from.
 */
#include "MinimalLilvHost.h"

#include <lv2/atom/atom.h>
#include <lv2/presets/presets.h>

#include <cmath>
#include <cstring>

MinimalLilvHost::MinimalLilvHost (const std::string& bundlePath)
{
    world = lilv_world_new();
    auto folder = bundlePath;
    // A bundle URI has to end in a slash, so "/tmp/a.lv2" becomes "/tmp/a.lv2/". The empty test
    // comes first because back() is undefined on an empty string.
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    LilvNode* bundle = lilv_new_file_uri (world, nullptr, folder.c_str());
    lilv_world_load_plugin_classes (world);
    lilv_world_load_bundle (world, bundle);
    lilv_node_free (bundle);

    LilvNode* uri = lilv_new_uri (world, "https://pellmoorworks.com/plugins/janglebolt");
    // The world owns the returned plugin, so it is not freed here; only the lookup node is. It
    // stays null when the bundle does not describe this URI, which hasPlugin() reports.
    plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), uri);
    lilv_node_free (uri);
    if (plugin != nullptr)
        lilv_world_load_resource (world, lilv_plugin_get_uri (plugin));
}

MinimalLilvHost::~MinimalLilvHost()
{
    lilv_world_free (world);
}

// An ID is the position in the table plus one: the first URI gets 1 and a repeated one gets its
// old number back. That keeps 0 free, which LV2 reserves for "no URID". Entries are not removed or
// reordered, so an ID keeps its meaning for the host's lifetime.
LV2_URID MinimalLilvHost::map (const char* uri)
{
    for (size_t i = 0; i < uris.size(); ++i)
        if (uris[i] == uri)
            return (LV2_URID)(i + 1);
    uris.emplace_back (uri);
    return (LV2_URID)uris.size();
}

const char* MinimalLilvHost::unmap (LV2_URID urid) const
{
    // The lower bound matters because urid is unsigned: 0 - 1 would wrap to a huge index.
    return urid >= 1 && urid <= uris.size() ? uris[urid - 1].c_str() : nullptr;
}

// LV2 takes plain C callbacks, so the host travels as the handle. The feature structs store this
// host's address, which is why the class cannot be copied.
LV2_URID MinimalLilvHost::mapUri (LV2_URID_Map_Handle handle, const char* uri)
{
    return static_cast<MinimalLilvHost*> (handle)->map (uri);
}

const char* MinimalLilvHost::unmapUri (LV2_URID_Unmap_Handle handle, LV2_URID urid)
{
    return static_cast<MinimalLilvHost*> (handle)->unmap (urid);
}

int MinimalLilvHost::Instance::portIndex (const std::string& symbol) const
{
    for (size_t i = 0; i < symbols.size(); ++i)
        if (symbols[i] == symbol)
            return (int)i;
    return -1;
}

MinimalLilvHost::Instance* MinimalLilvHost::instantiate (double sampleRate)
{
    auto* lilvInstance = lilv_plugin_instantiate (plugin, sampleRate, features);
    if (lilvInstance == nullptr)
        return nullptr;

    auto* instance = new Instance;
    instance->lilv = lilvInstance;
    const auto numPorts = lilv_plugin_get_num_ports (plugin);
    // One slot per port, audio ports included, so that a port index works unchanged in every
    // per-port vector. The size must stay fixed from here on, since the plug-in receives addresses
    // of these elements below.
    instance->controls.resize (numPorts, 0.0f);
    std::vector<float> defaults (numPorts, 0.0f);
    // lilv writes NaN for a port without a default; the loop turns that into 0.
    lilv_plugin_get_port_ranges_float (plugin, nullptr, nullptr, defaults.data());

    LilvNode* audioClass = lilv_new_uri (world, LILV_URI_AUDIO_PORT);
    LilvNode* inputClass = lilv_new_uri (world, LILV_URI_INPUT_PORT);
    for (uint32_t i = 0; i < numPorts; ++i)
    {
        const auto* port = lilv_plugin_get_port_by_index (plugin, i);
        instance->symbols.emplace_back (lilv_node_as_string (lilv_port_get_symbol (plugin, port)));
        instance->isAudio.push_back (lilv_port_is_a (plugin, port, audioClass));
        instance->isInput.push_back (lilv_port_is_a (plugin, port, inputClass));
        // Audio ports are left unconnected until run(), because their buffers depend on the block
        // length.
        if (!instance->isAudio.back())
        {
            instance->controls[i] = std::isnan (defaults[i]) ? 0.0f : defaults[i];
            lilv_instance_connect_port (lilvInstance, i, &instance->controls[i]);
        }
    }
    lilv_node_free (audioClass);
    lilv_node_free (inputClass);
    return instance;
}

void MinimalLilvHost::destroy (Instance* instance)
{
    if (instance == nullptr)
        return;
    // The plug-in goes first: its ports still point into the vectors that the delete releases.
    lilv_instance_free (instance->lilv);
    delete instance;
}

void MinimalLilvHost::Instance::run (
    const float* inLeft, const float* inRight, uint32_t frames, std::vector<float>& left, std::vector<float>& right)
{
    // The plug-in gets copies, so the caller's const input is not handed out as writable memory.
    // These assigns may move the buffers, so the audio ports are reconnected below for each block.
    scratchLeft.assign (inLeft, inLeft + frames);
    scratchRight.assign (inRight, inRight + frames);
    outLeft.assign (frames, 0.0f);
    outRight.assign (frames, 0.0f);
    int audioIn = 0, audioOut = 0;
    for (size_t i = 0; i < symbols.size(); ++i)
    {
        if (!isAudio[i])
            continue;
        // Audio ports are paired by order, not by symbol: the first input gets left and later ones
        // right, and outputs are counted separately. Control ports between them do not advance
        // either counter.
        float* buffer = isInput[i] ? (audioIn++ == 0 ? scratchLeft.data() : scratchRight.data())
                                   : (audioOut++ == 0 ? outLeft.data() : outRight.data());
        lilv_instance_connect_port (lilv, (uint32_t)i, buffer);
    }
    lilv_instance_run (lilv, frames);
    left.insert (left.end(), outLeft.begin(), outLeft.end());
    right.insert (right.end(), outRight.begin(), outRight.end());
}

namespace
{
// Finds the host's value for a control port and returns its address, not a copy. Unknown symbols
// and audio ports give null and leave size and type untouched.
const void* portValue (const char* symbol, void* userData, uint32_t* size, uint32_t* type)
{
    auto* instance = static_cast<MinimalLilvHost::Instance*> (userData);
    const auto index = instance->portIndex (symbol);
    if (index < 0 || instance->isAudio[(size_t)index])
        return nullptr;
    *size = sizeof (float);
    *type = 0; // filled in by the caller's map below
    return &instance->controls[(size_t)index];
}

// The callback has a single user pointer, so the instance and the mapped float type travel
// together.
struct SetPortContext
{
    MinimalLilvHost::Instance* instance;
    LV2_URID atomFloat;
};

void setPortValue (const char* symbol, void* userData, const void* value, uint32_t size, uint32_t type)
{
    auto* context = static_cast<SetPortContext*> (userData);
    const auto index = context->instance->portIndex (symbol);
    // Values of another type or size are ignored. Writing into controls is enough to reach the
    // plug-in, because its port is connected to that element.
    if (index >= 0 && size == sizeof (float) && type == context->atomFloat)
        std::memcpy (&context->instance->controls[(size_t)index], value, sizeof (float));
}

struct GetPortContext
{
    MinimalLilvHost::Instance* instance;
    LV2_URID atomFloat;
};

// Wraps portValue and replaces its placeholder type 0 with the URID of atom:Float.
const void* getPortValue (const char* symbol, void* userData, uint32_t* size, uint32_t* type)
{
    auto* context = static_cast<GetPortContext*> (userData);
    const auto* value = portValue (symbol, context->instance, size, type);
    *type = context->atomFloat;
    return value;
}
} // namespace

LilvState* MinimalLilvHost::saveState (Instance& instance)
{
    // The context can live on the stack because lilv asks for the port values before the call
    // returns.
    GetPortContext context{ &instance, map (LV2_ATOM__Float) };
    return lilv_state_new_from_instance (plugin,
                                         instance.lilv,
                                         &mapFeature,
                                         nullptr,
                                         nullptr,
                                         nullptr,
                                         nullptr,
                                         getPortValue,
                                         &context,
                                         LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE,
                                         stateFeatures);
}

void MinimalLilvHost::restoreState (Instance& instance, const LilvState* state)
{
    SetPortContext context{ &instance, map (LV2_ATOM__Float) };
    lilv_state_restore (state, instance.lilv, setPortValue, &context, 0, stateFeatures);
}

LilvState* MinimalLilvHost::loadStateFile (const std::string& path)
{
    return lilv_state_new_from_file (world, &mapFeature, nullptr, path.c_str());
}

LilvState* MinimalLilvHost::loadPreset (const std::string& label)
{
    LilvNode* presetClass = lilv_new_uri (world, LV2_PRESETS__Preset);
    LilvNode* labelPredicate = lilv_new_uri (world, LILV_NS_RDFS "label");
    LilvNodes* presets = lilv_plugin_get_related (plugin, presetClass);
    LilvState* found = nullptr;
    LILV_FOREACH (nodes, i, presets)
    {
        const LilvNode* preset = lilv_nodes_get (presets, i);
        // The preset's own file has to be loaded before its label can be queried and before a
        // state can be built from it.
        lilv_world_load_resource (world, preset);
        LilvNodes* labels = lilv_world_find_nodes (world, preset, labelPredicate, nullptr);
        if (labels != nullptr && lilv_nodes_size (labels) > 0 &&
            label == lilv_node_as_string (lilv_nodes_get_first (labels)))
            found = lilv_state_new_from_world (world, &mapFeature, preset);
        lilv_nodes_free (labels);
        // The first preset whose first label matches exactly wins. The break comes after the
        // labels are freed, and the preset list is freed only after the state has been built from
        // its node.
        if (found != nullptr)
            break;
    }
    lilv_nodes_free (presets);
    lilv_node_free (labelPredicate);
    lilv_node_free (presetClass);
    return found;
}
