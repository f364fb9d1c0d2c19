// The LV2 plug-in's entry points: the descriptor and its C callbacks, each a
// thin call into PluginInstance. Nothing may throw across the host's C
// boundary: a failure to create an instance is reported as a null handle.

#include "shells/Lv2PluginInstance.h"

#include <lv2/core/lv2.h>
#include <lv2/state/state.h>

#include <cstring>
#include <new>

namespace janglebolt::lv2
{
namespace
{
    // The handle is the pointer instantiate returned, so it must be non-null and not yet passed to
    // cleanup.
    PluginInstance& instanceOf (LV2_Handle handle) noexcept
    {
        return *static_cast<PluginInstance*> (handle);
    }

    // The constructor replaces a rate that is not finite and positive with 48000, so a null handle
    // comes from an exception alone.
    LV2_Handle instantiate (const LV2_Descriptor*, double sampleRate, const char*, const LV2_Feature* const* features)
    {
        try
        {
            return new PluginInstance (sampleRate, features);
        }
        catch (...)
        {
            return nullptr;
        }
    }

    void connectPort (LV2_Handle handle, uint32_t port, void* data)
    {
        instanceOf (handle).connectPort (port, data);
    }

    // Preparing resizes buffers and may throw, and this callback has no return value to report it
    // with. connectPort, run and deactivate are noexcept in PluginInstance and need no such guard.
    void activate (LV2_Handle handle)
    {
        try
        {
            instanceOf (handle).activate();
        }
        catch (...)
        {
        }
    }

    void run (LV2_Handle handle, uint32_t numFrames)
    {
        instanceOf (handle).run (numFrames);
    }

    void deactivate (LV2_Handle handle)
    {
        instanceOf (handle).deactivate();
    }

    // Ends the ownership that instantiate handed to the host.
    void cleanup (LV2_Handle handle)
    {
        delete static_cast<PluginInstance*> (handle);
    }

    // The flags and features of this call are ignored: the instance uses the URID map it found
    // when it was created.
    LV2_State_Status saveState (LV2_Handle handle,
                                LV2_State_Store_Function store,
                                LV2_State_Handle stateHandle,
                                uint32_t,
                                const LV2_Feature* const*)
    {
        try
        {
            return instanceOf (handle).save (store, stateHandle);
        }
        catch (...)
        {
            return LV2_STATE_ERR_UNKNOWN;
        }
    }

    LV2_State_Status restoreState (LV2_Handle handle,
                                   LV2_State_Retrieve_Function retrieve,
                                   LV2_State_Handle stateHandle,
                                   uint32_t,
                                   const LV2_Feature* const*)
    {
        try
        {
            return instanceOf (handle).restore (retrieve, stateHandle);
        }
        catch (...)
        {
            return LV2_STATE_ERR_UNKNOWN;
        }
    }

    const void* extensionData (const char* uri)
    {
        // Static, because the host keeps using the pointer after this call returns. The members go
        // in by position, save before restore.
        static const LV2_State_Interface stateInterface{ saveState, restoreState };

        if (uri != nullptr && std::strcmp (uri, LV2_STATE__interface) == 0)
            return &stateInterface;

        return nullptr;
    }

    // Filled in by position, in the field order of LV2_Descriptor.
    const LV2_Descriptor descriptor{ pluginUri, instantiate, connectPort, activate,
                                     run,       deactivate,  cleanup,     extensionData };
} // namespace
} // namespace janglebolt::lv2

// Hosts count the index up from 0 until they get null, so null for 1 ends the list after one
// plug-in.
extern "C" LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor (uint32_t index)
{
    return index == 0 ? &janglebolt::lv2::descriptor : nullptr;
}
