#pragma once

#include "pluginterfaces/base/funknown.h"

#include <atomic>

/** Reference counting as the VST3 interfaces define it, for the module's own
    objects that stand in front of the framework's: created with one
    reference for the caller, deleted when the last one is released. */
// The interfaces have no virtual destructor by design: their objects go
// through release(), which deletes through this class's own.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
template <typename Interface>
class Vst3CountedObject : public Interface
{
public:
    Steinberg::uint32 PLUGIN_API addRef() override { return ++references; }

    Steinberg::uint32 PLUGIN_API release() override
    {
        const auto remaining = --references;
        if (remaining == 0)
            delete this;
        return remaining;
    }

protected:
    virtual ~Vst3CountedObject() = default;

    /** The answer to a queryInterface for an interface this object is. */
    Steinberg::tresult offerSelf (void** object)
    {
        addRef();
        *object = static_cast<Interface*> (this);
        return Steinberg::kResultOk;
    }

private:
    std::atomic<Steinberg::uint32> references { 1 };
};
#pragma GCC diagnostic pop
