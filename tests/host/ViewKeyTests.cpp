// A host that keeps the keyboard in its own window and passes each key to
// the plug-in's view first (IPlugView::onKeyDown/onKeyUp), using whatever
// the view leaves unused itself. Drives the VST3 module below any hosting
// framework: its own X window as the parent, its own run loop for the
// module's event handlers, its own component handler to see the edits.

#include "pluginterfaces/base/ipluginbase.h"
#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivstmessage.h"

#include "Vst3ModuleFile.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <dlfcn.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace
{
using namespace Steinberg;

// The interface's key codes and modifier bits, as a host sends them.
constexpr int16 keyTab = 2, keySpace = 7, keyRight = 13;
// The bits are 1 and 4. The undo test sends commandBit for Ctrl.
constexpr int16 shiftBit = 1 << 0, commandBit = 1 << 2;


#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

// Objects of the test host live on the stack for the whole test: their
// reference counts are never what frees them.
template <typename Interface>
struct StackObject : Interface
{
    // The count stays at one whatever the module does, so its releases never lead to a delete of
    // an object on the stack.
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }
};

// Keeps the last value the module reported for each parameter. The size of the map therefore tells
// how many different parameters were edited, not how many edits were made.
struct EditRecorder final : StackObject<Vst::IComponentHandler>
{
    tresult PLUGIN_API queryInterface (const TUID interfaceId, void** object) override
    {
        if (FUnknownPrivate::iidEqual (interfaceId, FUnknown_iid) || FUnknownPrivate::iidEqual (interfaceId, Vst::IComponentHandler_iid))
        {
            *object = static_cast<Vst::IComponentHandler*> (this);
            return kResultOk;
        }
        *object = nullptr;
        return kNoInterface;
    }
    tresult PLUGIN_API beginEdit (Vst::ParamID) override { return kResultOk; }
    tresult PLUGIN_API performEdit (Vst::ParamID id, Vst::ParamValue value) override
    {
        // A later edit of the same parameter replaces the earlier one.
        edits[id] = value;
        return kResultOk;
    }
    tresult PLUGIN_API endEdit (Vst::ParamID) override { return kResultOk; }
    tresult PLUGIN_API restartComponent (int32) override { return kResultOk; }

    std::map<Vst::ParamID, Vst::ParamValue> edits;
};

// The frame offers the host's run loop, as Linux hosts must.
struct FrameWithRunLoop final : StackObject<IPlugFrame>, Linux::IRunLoop
{
    // The two interfaces are separate bases at different addresses within the object, so each ID
    // needs its own cast. FUnknown is answered through IPlugFrame every time, which gives the
    // object a single identity pointer.
    tresult PLUGIN_API queryInterface (const TUID interfaceId, void** object) override
    {
        if (FUnknownPrivate::iidEqual (interfaceId, FUnknown_iid) || FUnknownPrivate::iidEqual (interfaceId, IPlugFrame_iid))
        {
            *object = static_cast<IPlugFrame*> (this);
            return kResultOk;
        }
        if (FUnknownPrivate::iidEqual (interfaceId, Linux::IRunLoop_iid))
        {
            *object = static_cast<Linux::IRunLoop*> (this);
            return kResultOk;
        }
        *object = nullptr;
        return kNoInterface;
    }
    // IRunLoop brings in its own reference counting functions, which StackObject does not cover;
    // these overrides serve both bases.
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

    tresult PLUGIN_API resizeView (IPlugView*, ViewRect*) override { return kResultOk; }

    tresult PLUGIN_API registerEventHandler (Linux::IEventHandler* handler, Linux::FileDescriptor fd) override
    {
        // One handler may be registered for several descriptors, each as an entry of its own;
        // unregistering it removes them all.
        handlers.push_back ({ handler, fd });
        return kResultOk;
    }
    tresult PLUGIN_API unregisterEventHandler (Linux::IEventHandler* handler) override
    {
        handlers.erase (std::remove_if (handlers.begin(), handlers.end(),
                                        [handler] (const auto& entry) { return entry.first == handler; }),
                        handlers.end());
        return kResultOk;
    }
    // The requested interval is ignored: run() calls each registered timer once per pass, about
    // every 5 ms or sooner when a descriptor is ready.
    tresult PLUGIN_API registerTimer (Linux::ITimerHandler* handler, Linux::TimerInterval) override
    {
        timers.push_back (handler);
        return kResultOk;
    }
    tresult PLUGIN_API unregisterTimer (Linux::ITimerHandler* handler) override
    {
        timers.erase (std::remove (timers.begin(), timers.end(), handler), timers.end());
        return kResultOk;
    }

    // Runs the loop as a host's user-interface thread would, for `ms`.
    void run (int ms)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (ms);
        while (std::chrono::steady_clock::now() < end)
        {
            // Built anew on every pass, because callbacks may register or unregister handlers
            // between passes.
            std::vector<pollfd> fds;
            for (const auto& entry : handlers)
                fds.push_back ({ entry.second, POLLIN, 0 });
            // Waits at most 5 ms, so timers keep firing when no descriptor has input. With no
            // handlers registered it is just a short sleep.
            poll (fds.data(), fds.size(), 5);
            // Taken before any callback runs, so entry i here still belongs to fds[i]. Looping
            // over the copy also keeps the iteration valid when a callback changes the handler
            // list.
            const auto current = handlers;
            for (size_t i = 0; i < fds.size() && i < current.size(); ++i)
                if ((fds[i].revents & POLLIN) != 0)
                    current[i].first->onFDIsSet (current[i].second);
            // Copied for the same reason: a timer may unregister itself, or add another, from
            // inside onTimer().
            for (auto* timer : std::vector<Linux::ITimerHandler*> (timers))
                timer->onTimer();
        }
    }

    std::vector<std::pair<Linux::IEventHandler*, Linux::FileDescriptor>> handlers;
    std::vector<Linux::ITimerHandler*> timers;
};
#pragma GCC diagnostic pop

// Builds the whole host side around one editor: module, connected component and controller, X
// window and run loop. Nothing in the module's event handling advances by the loop unless a test
// calls frame.run(), directly or through type() and giveKeyboardToHost().
class HostPassingKeys : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Without a display the test is skipped, but TearDown still runs, with every pointer it
        // checks still null.
        display = XOpenDisplay (nullptr);
        if (display == nullptr)
            GTEST_SKIP() << "no X display";

        handle = dlopen (vst3ModuleFile().c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE (handle, nullptr) << dlerror();
        auto entry = reinterpret_cast<bool (*) (void*)> (dlsym (handle, "ModuleEntry"));
        ASSERT_TRUE (entry != nullptr && entry (handle));
        auto getFactory = reinterpret_cast<IPluginFactory* (*) ()> (dlsym (handle, "GetPluginFactory"));
        ASSERT_NE (getFactory, nullptr);
        factory = getFactory();

        PClassInfo componentInfo {}, controllerInfo {};
        ASSERT_EQ (factory->getClassInfo (0, &componentInfo), kResultOk);
        ASSERT_EQ (factory->getClassInfo (1, &controllerInfo), kResultOk);
        ASSERT_EQ (factory->createInstance (componentInfo.cid, Vst::IComponent_iid, reinterpret_cast<void**> (&component)), kResultOk);
        ASSERT_EQ (factory->createInstance (controllerInfo.cid, Vst::IEditController_iid, reinterpret_cast<void**> (&controller)), kResultOk);
        ASSERT_EQ (component->initialize (nullptr), kResultOk);
        ASSERT_EQ (controller->initialize (nullptr), kResultOk);
        // The result codes are not looked at; the pointers start as null, and the assertion after
        // the two queries checks them instead.
        component->queryInterface (Vst::IConnectionPoint_iid, reinterpret_cast<void**> (&componentPoint));
        controller->queryInterface (Vst::IConnectionPoint_iid, reinterpret_cast<void**> (&controllerPoint));
        ASSERT_TRUE (componentPoint != nullptr && controllerPoint != nullptr);
        componentPoint->connect (controllerPoint);
        controllerPoint->connect (componentPoint);
        // Set before the view exists, so the recorder is in place for any edit that comes from it.
        controller->setComponentHandler (&recorder);

        view = controller->createView (Vst::ViewType::kEditor);
        ASSERT_NE (view, nullptr);
        ASSERT_EQ (view->isPlatformTypeSupported (kPlatformTypeX11EmbedWindowID), kResultTrue);
        // Asked for before the window is created, since the window takes its size from the view.
        ViewRect size {};
        ASSERT_EQ (view->getSize (&size), kResultOk);

        hostWindow = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0,
                                          (unsigned) size.getWidth(), (unsigned) size.getHeight(), 0, 0, 0);
        XMapWindow (display, hostWindow);
        // The view receives only the window's ID, not this display connection. XSync makes sure
        // the server has processed the creation before that ID is used as a parent.
        XSync (display, False);
        // The frame has to be set before attaching, because it is through the frame that the view
        // can find the run loop for its event handlers.
        ASSERT_EQ (view->setFrame (&frame), kResultOk);
        ASSERT_EQ (view->attached (reinterpret_cast<void*> (hostWindow), kPlatformTypeX11EmbedWindowID), kResultOk);
        // Gives the editor half a second of events and timers to finish opening before the
        // keyboard and the parameters are brought to a known state.
        frame.run (500);
        giveKeyboardToHost();
        // Read last, once the editor has settled, as the reference for "nothing changed" and for
        // undo.
        initial = parameterValues();
    }

    // SetUp can stop at any assertion, so each part is checked before it is taken down. The order
    // is the reverse of construction: view, connections, controller, component, factory, module,
    // and finally the X window that held the view.
    void TearDown() override
    {
        if (view != nullptr)
        {
            // The view is removed while the frame is still set, so the run loop remains reachable
            // for unregistering handlers.
            view->removed();
            view->setFrame (nullptr);
            view->release();
        }
        if (componentPoint != nullptr && controllerPoint != nullptr)
        {
            componentPoint->disconnect (controllerPoint);
            controllerPoint->disconnect (componentPoint);
        }
        if (componentPoint != nullptr)
            componentPoint->release();
        if (controllerPoint != nullptr)
            controllerPoint->release();
        if (controller != nullptr)
        {
            // Detaches the recorder before the controller is terminated, so the controller does
            // not keep a pointer to a member of this fixture.
            controller->setComponentHandler (nullptr);
            controller->terminate();
            controller->release();
        }
        if (component != nullptr)
        {
            component->terminate();
            component->release();
        }
        if (factory != nullptr)
            factory->release();
        if (handle != nullptr)
        {
            if (auto exit = reinterpret_cast<bool (*)()> (dlsym (handle, "ModuleExit")))
                exit();
            dlclose (handle);
        }
        if (display != nullptr)
        {
            // Destroying an X window destroys its children too, so this waits until the view has
            // left it.
            if (hostWindow != 0)
                XDestroyWindow (display, hostWindow);
            XCloseDisplay (display);
        }
    }

    // The host takes the system's keyboard back into its own window, as a
    // host does after the plug-in took it.
    void giveKeyboardToHost()
    {
        // X accepts the focus only for a viewable window, which is why SetUp maps the window
        // first.
        XSetInputFocus (display, hostWindow, RevertToParent, CurrentTime);
        XSync (display, False);
        // Lets the editor handle the focus change before the next key is sent.
        frame.run (200);
    }

    // Asks the X server who has the focus, so it also notices when the editor took the keyboard
    // through its own connection.
    Window keyboardWindow() const
    {
        Window focused = 0;
        int revert = 0;
        XGetInputFocus (display, &focused, &revert);
        return focused;
    }

    // A key as the host passes it: down, the loop runs, up.
    std::pair<tresult, tresult> type (char16 character, int16 code, int16 modifiers = 0)
    {
        const auto down = view->onKeyDown (character, code, modifiers);
        frame.run (50);
        // The key-up is sent even when the view declined the key-down. Both results are returned;
        // the tests look at the first, where kResultTrue means the view used the key and
        // kResultFalse leaves it to the host.
        const auto up = view->onKeyUp (character, code, modifiers);
        frame.run (50);
        return { down, up };
    }

    // Keyed by parameter ID, so two readings compare parameter by parameter. The comparison is
    // exact, without tolerance, and covers every parameter the controller lists.
    std::map<Vst::ParamID, Vst::ParamValue> parameterValues()
    {
        std::map<Vst::ParamID, Vst::ParamValue> values;
        for (int32 i = 0; i < controller->getParameterCount(); ++i)
        {
            Vst::ParameterInfo info {};
            controller->getParameterInfo (i, info);
            values[info.id] = controller->getParamNormalized (info.id);
        }
        return values;
    }

    Display* display = nullptr;
    Window hostWindow = 0;
    void* handle = nullptr;
    IPluginFactory* factory = nullptr;
    Vst::IComponent* component = nullptr;
    Vst::IEditController* controller = nullptr;
    Vst::IConnectionPoint* componentPoint = nullptr;
    Vst::IConnectionPoint* controllerPoint = nullptr;
    IPlugView* view = nullptr;
    EditRecorder recorder;
    FrameWithRunLoop frame;
    std::map<Vst::ParamID, Vst::ParamValue> initial;
};
} // namespace

TEST_F (HostPassingKeys, KeysNoControlAsksForStayTheHosts)
{
    // Nothing reached by keys yet: Space and an arrow are the host's
    // (transport, its own shortcuts), and nothing changes.
    EXPECT_EQ (type (' ', keySpace).first, kResultFalse);
    EXPECT_EQ (type (0, keyRight).first, kResultFalse);
    EXPECT_EQ (type ('q', 0).first, kResultFalse);
    // Checked apart from the values below, because an edit that sets a parameter to the value it
    // already has would show only in the recorder.
    EXPECT_TRUE (recorder.edits.empty());
    EXPECT_EQ (parameterValues(), initial);
    EXPECT_EQ (keyboardWindow(), hostWindow) << "the host keeps the keyboard";
}

TEST_F (HostPassingKeys, TabMovesThroughThePanelAndTheControlReachedTakesTheKeys)
{
    // Shift+Tab from nothing reaches the panel's last control; six more reach
    // High (the trigger range's top), the last slider.
    EXPECT_EQ (type (0, keyTab, shiftBit).first, kResultTrue);
    // Moving through the panel took the system's keyboard into the editor.
    EXPECT_NE (keyboardWindow(), hostWindow);
    // With the press above this makes seven steps back from the end of the panel. A control added,
    // removed or reordered within that stretch changes the count.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ (type (0, keyTab, shiftBit).first, kResultTrue);

    // The host takes its keyboard back; the keys it passes go on reaching High.
    giveKeyboardToHost();
    // An assertion, because the rest of the test shows something only if the keys arrive through
    // onKeyDown while the host's window holds the focus.
    ASSERT_EQ (keyboardWindow(), hostWindow);
    // Drops anything recorded while moving through the panel, so the size check counts the arrow's
    // edit alone.
    recorder.edits.clear();
    EXPECT_EQ (type (0, keyRight).first, kResultTrue);
    ASSERT_EQ (recorder.edits.size(), 1u) << "one parameter moved by the arrow";
    const auto moved = recorder.edits.begin()->first;
    // Starts as an empty string, so if no listed parameter has the recorded ID, the title
    // comparison below fails instead of reading leftover data.
    Vst::String128 title {};
    Vst::ParameterInfo info {};
    for (int32 i = 0; i < controller->getParameterCount(); ++i)
        if (controller->getParameterInfo (i, info) == kResultOk && info.id == moved)
            std::memcpy (title, info.title, sizeof (title));
    EXPECT_EQ (std::u16string (reinterpret_cast<const char16_t*> (title)), u"Trigger High");
    // The recorder saw the edit; this checks that the controller's own value moved with it.
    EXPECT_NE (parameterValues()[moved], initial[moved]);

    // Space is not High's: the host gets it.
    EXPECT_EQ (type (' ', keySpace).first, kResultFalse);

    // Ctrl+Z undoes the arrow's step.
    EXPECT_EQ (type ('z', 0, commandBit).first, kResultTrue);
    // Adds to the time type() already gave, so the undo can reach the controller before the values
    // are read.
    frame.run (100);
    // Compares all parameters, so the undo must restore the moved one exactly and leave the others
    // as they were.
    EXPECT_EQ (parameterValues(), initial);
}
