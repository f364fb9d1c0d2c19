#include "shells/Vst3ViewKeys.h"

#include "editor/PassedKeys.h"
#include "shells/Vst3CountedObject.h"
#include "shells/Vst3KeyTranslation.h"

#include "pluginterfaces/gui/iplugview.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace
{
using namespace Steinberg;

bool same (const TUID a, const TUID b)
{
    return FUnknownPrivate::iidEqual (a, b);
}

// The interfaces have no virtual destructor by design (objects go through
// release()); the frame below is never deleted through one of them.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

/** The host's frame as the framework's view sees it: a resize request names
    the view the host knows (ours), not the framework's inside it. Every
    other interface (the run loop on Linux) is the host's own. */
class FrameForInnerView final : public IPlugFrame
{
public:
    FrameForInnerView (IPlugFrame& hostFrame, IPlugView& outerView) : host (hostFrame), outer (outerView) {}

    tresult PLUGIN_API queryInterface (const TUID interfaceId, void** object) override
    {
        if (object == nullptr)
            return kInvalidArgument;
        if (same (interfaceId, FUnknown_iid) || same (interfaceId, IPlugFrame_iid))
        {
            *object = static_cast<IPlugFrame*> (this);
            return kResultOk;
        }
        return host.queryInterface (interfaceId, object);
    }

    // Owned by the outer view, which outlives every use the framework makes of it.
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

    tresult PLUGIN_API resizeView (IPlugView*, ViewRect* newSize) override
    {
        return host.resizeView (&outer, newSize);
    }

private:
    IPlugFrame& host;
    IPlugView& outer;
};

/** The framework's view, answering the host's key callbacks. */
class ViewWithKeys final : public Vst3CountedObject<IPlugView>
{
public:
    explicit ViewWithKeys (IPlugView* frameworkView) : inner (frameworkView) {}

    tresult PLUGIN_API queryInterface (const TUID interfaceId, void** object) override
    {
        if (object == nullptr)
            return kInvalidArgument;
        if (same (interfaceId, FUnknown_iid) || same (interfaceId, IPlugView_iid))
            return offerSelf (object);
        // The content scale and anything else the framework's view offers.
        return inner->queryInterface (interfaceId, object);
    }

    tresult PLUGIN_API isPlatformTypeSupported (FIDString type) override { return inner->isPlatformTypeSupported (type); }

    tresult PLUGIN_API attached (void* parent, FIDString type) override
    {
        // The framework's view puts one window of its own into the host's;
        // that window is where the keys go.
        const auto before = currentPeers();
        const auto result = inner->attached (parent, type);
        for (auto* peer : currentPeers())
            if (std::find (before.begin(), before.end(), peer) == before.end())
                editorWindow = &peer->getComponent();
        return result;
    }

    tresult PLUGIN_API removed() override
    {
        editorWindow = nullptr;
        passedKeys::forgetHeldKeys();
        return inner->removed();
    }

    tresult PLUGIN_API onWheel (float distance) override { return inner->onWheel (distance); }

    tresult PLUGIN_API onKeyDown (char16 key, int16 keyCode, int16 modifiers) override
    {
        if (auto* window = windowForKeys())
            if (passedKeys::pressed (*window, vst3Keys::keyPressFrom (key, keyCode, modifiers)))
                return kResultTrue;
        return inner->onKeyDown (key, keyCode, modifiers);
    }

    tresult PLUGIN_API onKeyUp (char16 key, int16 keyCode, int16 modifiers) override
    {
        if (auto* window = windowForKeys())
        {
            const auto press = vst3Keys::keyPressFrom (key, keyCode, modifiers);
            if (press.isValid() && passedKeys::released (*window, press.getKeyCode()))
                return kResultTrue;
        }
        return inner->onKeyUp (key, keyCode, modifiers);
    }

    tresult PLUGIN_API getSize (ViewRect* size) override { return inner->getSize (size); }
    tresult PLUGIN_API onSize (ViewRect* newSize) override { return inner->onSize (newSize); }
    tresult PLUGIN_API onFocus (TBool state) override { return inner->onFocus (state); }

    tresult PLUGIN_API setFrame (IPlugFrame* frame) override
    {
        if (frame == nullptr)
            return inner->setFrame (nullptr);
        // The previous frame stays alive with this view: the framework may
        // still hold it until it is told of the new one.
        frames.push_back (std::make_unique<FrameForInnerView> (*frame, *this));
        return inner->setFrame (frames.back().get());
    }

    tresult PLUGIN_API canResize() override { return inner->canResize(); }
    tresult PLUGIN_API checkSizeConstraint (ViewRect* rect) override { return inner->checkSizeConstraint (rect); }

private:
    ~ViewWithKeys() override
    {
        inner->release();
    }

    // Read on the host's thread as attached() is called, which the framework
    // makes its message thread as it attaches (before, no window exists).
    static std::vector<juce::ComponentPeer*> currentPeers()
    {
        std::vector<juce::ComponentPeer*> peers;
        for (int i = 0; i < juce::ComponentPeer::getNumPeers(); ++i)
            peers.push_back (juce::ComponentPeer::getPeer (i));
        return peers;
    }

    // Keys are handled on the framework's message thread, which inside a
    // host is the host's own user-interface thread once it runs the loop.
    juce::Component* windowForKeys() const
    {
        if (! juce::MessageManager::existsAndIsCurrentThread())
            return nullptr;
        return editorWindow.getComponent();
    }

    IPlugView* inner = nullptr;
    juce::Component::SafePointer<juce::Component> editorWindow;
    std::vector<std::unique_ptr<FrameForInnerView>> frames;
};

/** The framework's edit controller; its views answer the key callbacks.
    Only the controller's own interface is answered here: every other
    interface a host asks for (connection point, units, MIDI mapping...) is
    the framework's object itself. */
class ControllerWithKeys final : public Vst3CountedObject<Vst::IEditController>
{
public:
    explicit ControllerWithKeys (Vst::IEditController* frameworkController) : inner (frameworkController) {}

    tresult PLUGIN_API queryInterface (const TUID interfaceId, void** object) override
    {
        if (object == nullptr)
            return kInvalidArgument;
        if (same (interfaceId, FUnknown_iid) || same (interfaceId, IPluginBase_iid)
            || same (interfaceId, Vst::IEditController_iid))
            return offerSelf (object);
        return inner->queryInterface (interfaceId, object);
    }

    tresult PLUGIN_API initialize (FUnknown* context) override { return inner->initialize (context); }
    tresult PLUGIN_API terminate() override { return inner->terminate(); }

    tresult PLUGIN_API setComponentState (IBStream* state) override { return inner->setComponentState (state); }
    tresult PLUGIN_API setState (IBStream* state) override { return inner->setState (state); }
    tresult PLUGIN_API getState (IBStream* state) override { return inner->getState (state); }
    int32 PLUGIN_API getParameterCount() override { return inner->getParameterCount(); }
    tresult PLUGIN_API getParameterInfo (int32 index, Vst::ParameterInfo& info) override
    {
        return inner->getParameterInfo (index, info);
    }
    tresult PLUGIN_API getParamStringByValue (Vst::ParamID id, Vst::ParamValue value, Vst::String128 text) override
    {
        return inner->getParamStringByValue (id, value, text);
    }
    tresult PLUGIN_API getParamValueByString (Vst::ParamID id, Vst::TChar* text, Vst::ParamValue& value) override
    {
        return inner->getParamValueByString (id, text, value);
    }
    Vst::ParamValue PLUGIN_API normalizedParamToPlain (Vst::ParamID id, Vst::ParamValue value) override
    {
        return inner->normalizedParamToPlain (id, value);
    }
    Vst::ParamValue PLUGIN_API plainParamToNormalized (Vst::ParamID id, Vst::ParamValue value) override
    {
        return inner->plainParamToNormalized (id, value);
    }
    Vst::ParamValue PLUGIN_API getParamNormalized (Vst::ParamID id) override { return inner->getParamNormalized (id); }
    tresult PLUGIN_API setParamNormalized (Vst::ParamID id, Vst::ParamValue value) override
    {
        return inner->setParamNormalized (id, value);
    }
    tresult PLUGIN_API setComponentHandler (Vst::IComponentHandler* handler) override
    {
        return inner->setComponentHandler (handler);
    }

    IPlugView* PLUGIN_API createView (FIDString name) override
    {
        auto* view = inner->createView (name);
        return view != nullptr ? new ViewWithKeys (view) : nullptr;
    }

private:
    ~ControllerWithKeys() override
    {
        inner->release();
    }

    Vst::IEditController* inner = nullptr;
};
#pragma GCC diagnostic pop
} // namespace

namespace vst3ViewKeys
{
Vst::IEditController* wrapController (Vst::IEditController* controller)
{
#if defined(__linux__)
    return controller != nullptr ? new ControllerWithKeys (controller) : nullptr;
#else
    // Elsewhere the framework's window hears the system's keys itself, and
    // answering the callbacks as well would act on some keys twice.
    return controller;
#endif
}
} // namespace vst3ViewKeys
