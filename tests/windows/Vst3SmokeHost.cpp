// A minimal Windows VST3 host that checks the built module the way a host
// meets it: load the DLL, read the factory, create and connect both halves,
// list the parameters, run audio, save and restore the state, and open the
// editor in a window of its own. Runs under wine on the build machine.
//
//   janglebolt-vst3-smoke.exe PATH\TO\Janglebolt.vst3
// Prints one line per check and exits with 0 only when every check passed.

#include "pluginterfaces/base/ipluginbase.h"
#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivstmessage.h"
#include "public.sdk/source/common/memorystream.h"

#include <windows.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using namespace Steinberg;

namespace
{
// Running total behind the exit code. check adds to it and nothing resets it, so one failure
// anywhere makes the program return 1.
int failures = 0;

void check (bool passed, const std::string& what)
{
    std::printf ("%s %s\n", passed ? "ok  " : "FAIL", what.c_str());
    // Flushed line by line so that a crash inside the loaded module still leaves the earlier
    // results on screen.
    std::fflush (stdout);
    if (! passed)
        ++failures;
}

// Cuts each UTF-16 unit to one char, which is exact for the ASCII names and titles compared here;
// other characters may not survive. wide must end in 0.
std::string text (const char16* wide)
{
    std::string result;
    for (; *wide != 0; ++wide)
        result += (char) *wide;
    return result;
}

std::string hexBytes (const TUID id)
{
    std::string result;
    char byte[4];
    for (int i = 0; i < 16; ++i)
    {
        // Without the unsigned cast a negative char would be widened with its sign, and EF would
        // become FFFFFFEF, which the buffer would cut short.
        std::snprintf (byte, sizeof (byte), i == 0 ? "%02X" : " %02X", (unsigned char) id[i]);
        result += byte;
    }
    return result;
}

// One row per factory class, in index order: checkFactory compares row 0 with class 0, and main
// creates the component from class 0 and the controller from class 1. idBytes has to be spelled as
// hexBytes prints it, upper case with single spaces.
struct ExpectedClass
{
    const char* category;
    const char* idBytes; // the COM layout Windows hosts see
};

// Class IDs as the module stores them on Windows.
const ExpectedClass expectedClasses[] = {
    { "Audio Module Class", "01 EF CD AB 82 91 EB FA 50 6D 77 6B 4A 67 62 74" },
    { "Component Controller Class", "01 EF CD AB 34 12 CD AB 50 6D 77 6B 4A 67 62 74" },
};

// Position is the parameter index, so reordering the parameters means reordering this list. Its
// length is also written out as 14 in checkParameters.
const char* const expectedParameterTitles[] = {
    "Contact", "Tightness", "Weight", "Decay", "Sensitivity", "Tone", "Trigger Low",
    "Trigger High", "Material", "Behavior", "Mix", "Output", "Bypass", "Auto Gain",
};

// Reads the same class data through the second and third factory interfaces and holds both against
// the table, since a host may use either.
void checkFactory (IPluginFactory* factory)
{
    // Zeroed first, so a refused call leaves empty strings to compare rather than stray memory.
    PFactoryInfo info {};
    check (factory->getFactoryInfo (&info) == kResultOk, "factory info is given");
    check (std::string (info.vendor) == "Pellmoor Works", "factory vendor is \"Pellmoor Works\" (" + std::string (info.vendor) + ")");
    check (info.url[0] == 0 && info.email[0] == 0, "factory url and email are empty");
    check (info.flags == PFactoryInfo::kUnicode, "factory flags are 16 (" + std::to_string (info.flags) + ")");
    check (factory->countClasses() == 2, "factory offers two classes");

    IPluginFactory2* factory2 = nullptr;
    IPluginFactory3* factory3 = nullptr;
    // The result codes are ignored: the pointers start as null and the check looks at those. A
    // successful query adds a reference, which the releases at the end give back.
    factory->queryInterface (IPluginFactory2_iid, reinterpret_cast<void**> (&factory2));
    factory->queryInterface (IPluginFactory3_iid, reinterpret_cast<void**> (&factory3));
    check (factory2 != nullptr && factory3 != nullptr, "factory offers the second and third factory interfaces");
    if (factory2 == nullptr || factory3 == nullptr)
        return;

    for (int index = 0; index < 2; ++index)
    {
        const auto& expected = expectedClasses[index];
        const auto label = "class " + std::to_string (index) + ": ";
        PClassInfo2 info2 {};
        PClassInfoW infoW {};
        check (factory2->getClassInfo2 (index, &info2) == kResultOk, label + "class info 2 is given");
        check (factory3->getClassInfoUnicode (index, &infoW) == kResultOk, label + "Unicode class info is given");
        check (std::string (info2.category) == expected.category, label + "category \"" + info2.category + "\"");
        check (hexBytes (info2.cid) == expected.idBytes, label + "class ID " + hexBytes (info2.cid));
        check (std::memcmp (info2.cid, infoW.cid, sizeof (TUID)) == 0, label + "Unicode info has the same class ID");
        check (info2.cardinality == PClassInfo::kManyInstances, label + "many instances");
        check (std::string (info2.name) == "Janglebolt" && text (infoW.name) == "Janglebolt", label + "name \"Janglebolt\"");
        check (info2.classFlags == 0 && infoW.classFlags == 0, label + "class flags 0");
        check (std::string (info2.subCategories) == "Fx|Distortion", label + "sub-categories \"" + info2.subCategories + "\"");
        check (std::string (info2.vendor) == "Pellmoor Works" && text (infoW.vendor) == "Pellmoor Works", label + "vendor \"Pellmoor Works\"");
        check (std::string (info2.version) == "0.1.1" && text (infoW.version) == "0.1.1", label + "version \"" + info2.version + "\"");
        check (std::string (info2.sdkVersion) == "VST 3.8.0" && text (infoW.sdkVersion) == "VST 3.8.0", label + "SDK version \"" + info2.sdkVersion + "\"");
    }

    factory3->release();
    factory2->release();
}

void checkParameters (Vst::IEditController* controller)
{
    const auto count = controller->getParameterCount();
    check (count == 14, "controller lists fourteen parameters (" + std::to_string (count) + ")");
    // Bounded twice: by the controller's own count, and by 14 so that a longer list can't read
    // past expectedParameterTitles.
    for (int32 index = 0; index < count && index < 14; ++index)
    {
        Vst::ParameterInfo info {};
        controller->getParameterInfo (index, info);
        const auto title = text (info.title);
        std::printf ("     parameter %2d: id %10u  \"%s\"  steps %d  default %.4f%s\n", (int) index, (unsigned) info.id,
                     title.c_str(), (int) info.stepCount, info.defaultNormalizedValue,
                     (info.flags & Vst::ParameterInfo::kIsBypass) != 0 ? "  (bypass switch)" : "");
        check (title == expectedParameterTitles[index], "parameter " + std::to_string (index) + " is \"" + expectedParameterTitles[index] + "\"");
        if (title == "Bypass")
            check ((info.flags & Vst::ParameterInfo::kIsBypass) != 0, "\"Bypass\" is marked as the bypass switch");
    }
}

// Takes the component through a host's processing sequence: bus layout and setup while inactive,
// then buses, activation and processing, and at the end processing and activation are switched off
// in reverse. It leaves the component inactive for checkState.
void checkProcessing (Vst::IComponent* component)
{
    Vst::IAudioProcessor* processor = nullptr;
    component->queryInterface (Vst::IAudioProcessor_iid, reinterpret_cast<void**> (&processor));
    check (processor != nullptr, "component is an audio processor");
    if (processor == nullptr)
        return;

    constexpr int blockSize = 512;
    constexpr double sampleRate = 48000.0;
    Vst::SpeakerArrangement stereo = Vst::SpeakerArr::kStereo;
    check (processor->setBusArrangements (&stereo, 1, &stereo, 1) == kResultTrue, "stereo in and out accepted");
    Vst::ProcessSetup setup { Vst::kRealtime, Vst::kSample32, blockSize, sampleRate };
    check (processor->setupProcessing (setup) == kResultOk, "processing set up at 48 kHz, 512 samples");
    component->activateBus (Vst::kAudio, Vst::kInput, 0, true);
    component->activateBus (Vst::kAudio, Vst::kOutput, 0, true);
    check (component->setActive (true) == kResultOk, "component activates");
    processor->setProcessing (true);
    std::printf ("     latency %u samples, tail %u samples\n", (unsigned) processor->getLatencySamples(),
                 (unsigned) processor->getTailSamples());

    std::vector<float> inLeft (blockSize), inRight (blockSize), outLeft (blockSize), outRight (blockSize);
    float* inputs[] = { inLeft.data(), inRight.data() };
    float* outputs[] = { outLeft.data(), outRight.data() };
    Vst::AudioBusBuffers inputBus, outputBus;
    inputBus.numChannels = outputBus.numChannels = 2;
    inputBus.channelBuffers32 = inputs;
    outputBus.channelBuffers32 = outputs;

    // Parameter changes, events and the process context stay null from the constructor, so the
    // plug-in is given no values other than its own. checkState counts on that.
    Vst::ProcessData data;
    data.processMode = Vst::kRealtime;
    data.symbolicSampleSize = Vst::kSample32;
    data.numSamples = blockSize;
    data.numInputs = data.numOutputs = 1;
    data.inputs = &inputBus;
    data.outputs = &outputBus;

    // Two seconds of a decaying 110 Hz pluck train: enough to pass the
    // latency and to drive the contact model.
    bool allFinite = true;
    double energy = 0.0;
    long long position = 0;
    // 96000 / 512 is 187 in whole numbers, so 95744 samples are run, slightly under two seconds.
    for (int block = 0; block < (int) (2 * sampleRate) / blockSize; ++block)
    {
        for (int i = 0; i < blockSize; ++i, ++position)
        {
            // t restarts every 24000 samples, which gives a pluck every half second. The envelope
            // falls from 0.6 to about 0.6 * exp(-2) = 0.08 before the next one.
            const double t = (double) (position % 24000) / sampleRate;
            const auto sample = (float) (0.6 * std::exp (-4.0 * t) * std::sin (2.0 * 3.14159265358979 * 110.0 * t));
            inLeft[(size_t) i] = inRight[(size_t) i] = sample;
        }
        if (processor->process (data) != kResultOk)
        {
            // Recorded only on failure, which keeps 187 passing lines out of the output. position
            // has already moved on by a block, so the division for the RMS isn't by zero.
            check (false, "process call " + std::to_string (block) + " succeeds");
            break;
        }
        for (int i = 0; i < blockSize; ++i)
        {
            allFinite = allFinite && std::isfinite (outLeft[(size_t) i]) && std::isfinite (outRight[(size_t) i]);
            const auto left = (double) outLeft[(size_t) i];
            const auto right = (double) outRight[(size_t) i];
            energy += left * left + right * right;
        }
    }
    const double rms = std::sqrt (energy / (2.0 * (double) position));
    std::printf ("     output RMS over two seconds: %.5f\n", rms);
    check (allFinite, "every output sample is finite");
    check (rms > 0.01, "output is not silent");

    processor->setProcessing (false);
    component->setActive (false);
    processor->release();
}

// Saves, restores and saves again. The component must already be initialised and still at its
// defaults, because the expected Contact value is the default one.
void checkState (Vst::IComponent* component, Vst::IEditController* controller)
{
    MemoryStream saved;
    check (component->getState (&saved) == kResultOk, "component state is saved");
    int64 size = 0;
    // Seeking to the end is how the size is learnt; it also leaves the position there, so the
    // stream has to be rewound before setState can read anything.
    saved.seek (0, IBStream::kIBSeekEnd, &size);
    std::printf ("     state: %lld bytes\n", (long long) size);
    check (size > 0, "saved state is not empty");

    saved.seek (0, IBStream::kIBSeekSet, nullptr);
    check (component->setState (&saved) == kResultOk, "component restores the saved state");
    // Hosts hand the controller the same state; the framework's controller
    // reads the values from the restored processor, so the saved default of
    // "Contact" must show there.
    saved.seek (0, IBStream::kIBSeekSet, nullptr);
    controller->setComponentState (&saved);
    Vst::ParameterInfo contact {};
    controller->getParameterInfo (0, contact);
    const auto shown = controller->getParamNormalized (contact.id);
    // 0.64 is the normalised value expected for parameter 0, and the tolerance allows for rounding
    // on the way through the state.
    check (std::abs (shown - 0.64) < 1.0e-4, "controller shows the restored \"Contact\" value (" + std::to_string (shown) + ")");

    MemoryStream again;
    component->getState (&again);
    // Sizes are compared first, so memcmp never runs past the shorter stream.
    check (again.getSize() == saved.getSize() && std::memcmp (again.getData(), saved.getData(), (size_t) saved.getSize()) == 0,
           "state saved after the restore is the same");
}

// Hands waiting messages to this thread's windows for about the given time. With a null window
// filter that includes windows the editor creates on this thread, which depend on these messages
// to paint and to run window timers. Sleeping between rounds keeps the loop from taking a whole
// core.
void pumpMessages (int milliseconds)
{
    const auto end = GetTickCount() + (DWORD) milliseconds;
    while (GetTickCount() < end)
    {
        MSG message;
        while (PeekMessageW (&message, nullptr, 0, 0, PM_REMOVE))
        {
            TranslateMessage (&message);
            DispatchMessageW (&message);
        }
        Sleep (10);
    }
}

// Follows the order a view needs: ask about the platform type and size, attach to an open window,
// let it run, detach, then destroy the window.
void checkEditor (Vst::IEditController* controller)
{
    auto* view = controller->createView (Vst::ViewType::kEditor);
    check (view != nullptr, "controller creates the editor view");
    if (view == nullptr)
        return;
    check (view->isPlatformTypeSupported (kPlatformTypeHWND) == kResultTrue, "editor supports a Win32 window");

    ViewRect size;
    view->getSize (&size);
    std::printf ("     editor size %d x %d\n", (int) size.getWidth(), (int) size.getHeight());
    check (size.getWidth() > 0 && size.getHeight() > 0, "editor has a size");

    // STATIC is a class Windows already provides, so none has to be registered. The size given is
    // the outer one, frame included, so it is made larger than the editor.
    const auto window = CreateWindowExW (0, L"STATIC", L"Janglebolt smoke host", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                         0, 0, size.getWidth() + 16, size.getHeight() + 40, nullptr, nullptr,
                                         GetModuleHandleW (nullptr), nullptr);
    check (window != nullptr, "host window opens");
    if (window != nullptr)
    {
        check (view->attached (window, kPlatformTypeHWND) == kResultOk, "editor attaches to the host window");
        pumpMessages (1500);
        // The view must let go of the window while it still exists, because destroying a parent
        // also destroys its child windows.
        check (view->removed() == kResultOk, "editor detaches");
        DestroyWindow (window);
    }
    // createView hands over one reference, so a count of 0 means nobody else still holds the view.
    check (view->release() == 0, "editor view is released");
}

// Going through unsigned char keeps bytes from 128 up positive: E9 becomes 00E9, not FFE9. ASCII
// paths come through unchanged.
std::wstring widen (const char* narrow)
{
    std::wstring result;
    for (; *narrow != 0; ++narrow)
        result += (wchar_t) (unsigned char) *narrow;
    return result;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: janglebolt-vst3-smoke PATH\\TO\\Janglebolt.vst3\n");
        return 2;
    }

    // The argument is the bundle folder, and the DLL sits inside it: D:\build\Janglebolt.vst3
    // leads to D:\build\Janglebolt.vst3\Contents\x86_64-win\Janglebolt.vst3.
    const auto modulePath = widen (argv[1]) + L"\\Contents\\x86_64-win\\Janglebolt.vst3";
    const auto module = LoadLibraryW (modulePath.c_str());
    check (module != nullptr, "module loads");
    if (module == nullptr)
        return 1;

    // GetProcAddress answers with a generic function pointer; the exports'
    // real types are these.
    using EntryFunction = bool (*)();
    const auto lookUp = [module] (const char* name) { return reinterpret_cast<void*> (GetProcAddress (module, name)); };
    const auto initDll = reinterpret_cast<EntryFunction> (lookUp ("InitDll"));
    const auto exitDll = reinterpret_cast<EntryFunction> (lookUp ("ExitDll"));
    const auto getFactory = reinterpret_cast<GetFactoryProc> (lookUp ("GetPluginFactory"));
    check (initDll != nullptr && exitDll != nullptr && getFactory != nullptr, "InitDll, ExitDll and GetPluginFactory are exported");
    if (initDll == nullptr || exitDll == nullptr || getFactory == nullptr)
        return 1;

    // InitDll comes before the factory is asked for, and ExitDll after the objects from the module
    // have been released.
    check (initDll(), "InitDll returns true");
    auto* factory = getFactory();
    check (factory != nullptr, "GetPluginFactory returns a factory");
    if (factory == nullptr)
        return 1;
    checkFactory (factory);

    // The IDs are taken from the factory, as a host does, so creating the objects also tests the
    // IDs it lists.
    PClassInfo componentInfo {}, controllerInfo {};
    factory->getClassInfo (0, &componentInfo);
    factory->getClassInfo (1, &controllerInfo);
    Vst::IComponent* component = nullptr;
    Vst::IEditController* controller = nullptr;
    factory->createInstance (componentInfo.cid, Vst::IComponent_iid, reinterpret_cast<void**> (&component));
    factory->createInstance (controllerInfo.cid, Vst::IEditController_iid, reinterpret_cast<void**> (&controller));
    check (component != nullptr && controller != nullptr, "component and controller are created");
    if (component == nullptr || controller == nullptr)
        return 1;
    check (component->initialize (nullptr) == kResultOk, "component initialises");
    check (controller->initialize (nullptr) == kResultOk, "controller initialises");

    Vst::IConnectionPoint* componentPoint = nullptr;
    Vst::IConnectionPoint* controllerPoint = nullptr;
    component->queryInterface (Vst::IConnectionPoint_iid, reinterpret_cast<void**> (&componentPoint));
    controller->queryInterface (Vst::IConnectionPoint_iid, reinterpret_cast<void**> (&controllerPoint));
    check (componentPoint != nullptr && controllerPoint != nullptr, "both halves are connection points");
    if (componentPoint != nullptr && controllerPoint != nullptr)
    {
        componentPoint->connect (controllerPoint);
        controllerPoint->connect (componentPoint);
    }

    checkParameters (controller);
    checkProcessing (component);
    checkState (component, controller);
    checkEditor (controller);

    // Teardown mirrors the setup: the halves part before terminate, terminate comes before the
    // last release, and the factory goes after the objects it made.
    if (componentPoint != nullptr && controllerPoint != nullptr)
    {
        componentPoint->disconnect (controllerPoint);
        controllerPoint->disconnect (componentPoint);
        componentPoint->release();
        controllerPoint->release();
    }
    controller->terminate();
    component->terminate();
    controller->release();
    component->release();
    factory->release();
    check (exitDll(), "ExitDll returns true");
    // Last of all, since the code behind the released objects and ExitDll lives in this module.
    FreeLibrary (module);

    std::printf ("%s: %d check(s) failed\n", failures == 0 ? "PASSED" : "FAILED", failures);
    return failures == 0 ? 0 : 1;
}
