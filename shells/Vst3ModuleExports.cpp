// The VST3 module's exported entry points.
//
// The framework's wrapper keeps one factory for the whole module and hands
// out extra references to it. Hosts are promised a new factory object on
// every GetPluginFactory call instead, owned by the caller with a reference
// count of one; this file provides that as a thin object around the
// wrapper's factory, which still does all the work. The build renames the
// wrapper's own export so this one is the module's GetPluginFactory.

#undef GetPluginFactory

#include "shells/Vst3CountedObject.h"
#include "shells/Vst3ViewKeys.h"

#include "pluginterfaces/base/ipluginbase.h"
#include "pluginterfaces/vst/ivstcomponent.h"

#include <cstring>

extern "C" Steinberg::IPluginFactory* PLUGIN_API frameworkGetPluginFactory();

namespace
{
using namespace Steinberg;


class CallerOwnedFactory final : public Vst3CountedObject<IPluginFactory3>
{
public:
    explicit CallerOwnedFactory (IPluginFactory* factoryToWrap) : inner (factoryToWrap)
    {
        inner->queryInterface (IPluginFactory2_iid, reinterpret_cast<void**> (&inner2));
        inner->queryInterface (IPluginFactory3_iid, reinterpret_cast<void**> (&inner3));

        for (int32 i = 0; i < inner->countClasses(); ++i)
        {
            PClassInfo info {};
            if (inner->getClassInfo (i, &info) == kResultOk
                && std::strcmp (info.category, kVstComponentControllerClass) == 0)
                std::memcpy (controllerClass, info.cid, sizeof (TUID));
        }
    }

    ~CallerOwnedFactory() override
    {
        if (inner3 != nullptr)
            inner3->release();
        if (inner2 != nullptr)
            inner2->release();
        inner->release();
    }

    tresult PLUGIN_API queryInterface (const TUID interfaceId, void** object) override
    {
        if (object == nullptr)
            return kInvalidArgument;

        const bool offered = FUnknownPrivate::iidEqual (interfaceId, FUnknown_iid)
                             || FUnknownPrivate::iidEqual (interfaceId, IPluginFactory_iid)
                             || (FUnknownPrivate::iidEqual (interfaceId, IPluginFactory2_iid) && inner2 != nullptr)
                             || (FUnknownPrivate::iidEqual (interfaceId, IPluginFactory3_iid) && inner3 != nullptr);

        if (! offered)
        {
            *object = nullptr;
            return kNoInterface;
        }

        return offerSelf (object);
    }

    tresult PLUGIN_API getFactoryInfo (PFactoryInfo* info) override { return inner->getFactoryInfo (info); }
    int32 PLUGIN_API countClasses() override { return inner->countClasses(); }
    tresult PLUGIN_API getClassInfo (int32 index, PClassInfo* info) override { return inner->getClassInfo (index, info); }

    tresult PLUGIN_API createInstance (FIDString classId, FIDString interfaceId, void** object) override
    {
        if (classId == nullptr || object == nullptr || ! FUnknownPrivate::iidEqual (classId, controllerClass))
            return inner->createInstance (classId, interfaceId, object);

        // The edit controller comes wrapped, so that its views hear the keys
        // the host passes on; the host asks the wrapper for what it wants.
        *object = nullptr;
        Vst::IEditController* controller = nullptr;
        const auto created = inner->createInstance (classId, Vst::IEditController_iid, reinterpret_cast<void**> (&controller));
        if (created != kResultOk || controller == nullptr)
            return created != kResultOk ? created : kResultFalse;
        auto* wrapper = vst3ViewKeys::wrapController (controller);
        const auto answer = wrapper->queryInterface (interfaceId, object);
        wrapper->release();
        return answer;
    }

    tresult PLUGIN_API getClassInfo2 (int32 index, PClassInfo2* info) override
    {
        return inner2 != nullptr ? inner2->getClassInfo2 (index, info) : kNotImplemented;
    }

    tresult PLUGIN_API getClassInfoUnicode (int32 index, PClassInfoW* info) override
    {
        return inner3 != nullptr ? inner3->getClassInfoUnicode (index, info) : kNotImplemented;
    }

    tresult PLUGIN_API setHostContext (FUnknown* context) override
    {
        return inner3 != nullptr ? inner3->setHostContext (context) : kNotImplemented;
    }

private:
    IPluginFactory* inner = nullptr;
    IPluginFactory2* inner2 = nullptr;
    IPluginFactory3* inner3 = nullptr;
    TUID controllerClass {};
};
} // namespace

extern "C"
{
    SMTG_EXPORT_SYMBOL IPluginFactory* PLUGIN_API GetPluginFactory()
    {
        auto* shared = frameworkGetPluginFactory();
        if (shared == nullptr)
            return nullptr;
        return new CallerOwnedFactory (shared);
    }

#if ! defined(_WIN32)
    // The module's Windows entry points, also exported here so that every
    // build offers the same three names. Loading needs nothing from them.
    // On Windows the wrapper exports them itself, doing nothing but
    // returning true.
    SMTG_EXPORT_SYMBOL bool InitDll() { return true; }
    SMTG_EXPORT_SYMBOL bool ExitDll() { return true; }
#endif
}
