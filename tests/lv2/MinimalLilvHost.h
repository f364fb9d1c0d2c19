#pragma once

// The smallest LV2 host Linux offers a plug-in: lilv, a URID map and nothing
// else (no options, no block-length promise, no worker). It connects every
// port, keeps the control values a host would keep, and runs blocks of
// whatever length a test asks for.

#include <lilv/lilv.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <map>
#include <string>
#include <vector>

class MinimalLilvHost
{
public:
    /** Loads the bundle at `bundlePath` (a folder) into a world of its own. */
    explicit MinimalLilvHost (const std::string& bundlePath);
    ~MinimalLilvHost();

    MinimalLilvHost (const MinimalLilvHost&) = delete;
    MinimalLilvHost& operator= (const MinimalLilvHost&) = delete;

    bool hasPlugin() const noexcept { return plugin != nullptr; }

    struct Instance
    {
        LilvInstance* lilv = nullptr;
        std::vector<float> controls;      // one per port, the host's values
        std::vector<std::string> symbols; // one per port
        std::vector<bool> isAudio, isInput;
        std::vector<float> scratchLeft, scratchRight, outLeft, outRight;

        /** The port with this symbol, or -1. */
        int portIndex (const std::string& symbol) const;
        void set (const std::string& symbol, float value) { controls[(size_t)portIndex (symbol)] = value; }
        float get (const std::string& symbol) const { return controls[(size_t)portIndex (symbol)]; }

        /** Runs one block through the plug-in and appends it to `left`/`right`. */
        void run (const float* inLeft,
                  const float* inRight,
                  uint32_t frames,
                  std::vector<float>& left,
                  std::vector<float>& right);
    };

    /** A new instance at `sampleRate`, its ports connected, controls at the
        description's defaults (what a host shows before anything is set). */
    Instance* instantiate (double sampleRate);
    void destroy (Instance* instance);

    /** The instance's state, as a host saves it into a project. */
    LilvState* saveState (Instance& instance);
    /** Restores a state into an instance, setting the ports it holds first
        (as lilv does for hosts); returns false when the plug-in refused. */
    void restoreState (Instance& instance, const LilvState* state);
    /** A state read from a Turtle file (a project's state.ttl or a preset). */
    LilvState* loadStateFile (const std::string& path);
    /** A preset of the bundle by its label, or null. */
    LilvState* loadPreset (const std::string& label);

    /** URIs the plug-in asked this host to map. */
    const std::vector<std::string>& mappedUris() const noexcept { return uris; }

    LV2_URID map (const char* uri);
    const char* unmap (LV2_URID urid) const;

private:
    static LV2_URID mapUri (LV2_URID_Map_Handle handle, const char* uri);
    static const char* unmapUri (LV2_URID_Unmap_Handle handle, LV2_URID urid);

    LilvWorld* world = nullptr;
    const LilvPlugin* plugin = nullptr;
    std::vector<std::string> uris;
    LV2_URID_Map mapFeature{ this, mapUri };
    LV2_URID_Unmap unmapFeature{ this, unmapUri };
    LV2_Feature mapFeatureEntry{ LV2_URID__map, &mapFeature };
    const LV2_Feature* features[2] = { &mapFeatureEntry, nullptr };
    // lilv's own state code needs the unmap too; the plug-in is never offered it.
    LV2_Feature unmapFeatureEntry{ LV2_URID__unmap, &unmapFeature };
    const LV2_Feature* stateFeatures[3] = { &mapFeatureEntry, &unmapFeatureEntry, nullptr };
};
