// The LV2 editor in a host of our own, on a real X display (scripts/test
// gives one): the DSP through lilv, the editor through the bundle's UI
// descriptor inside an X window of ours, with the features Linux hosts give
// (ui:parent, instance access, idle, ui:resize, ui:touch). An edit in the
// editor must reach the host as a port write inside touch gestures; a port
// the host changes must show in the editor and not come back; a project of
// the earlier release gets its sound's values written to the host's ports;
// and opening and closing the editor many times must leave nothing behind.

#include "MinimalLilvHost.h"

#include <lv2/instance-access/instance-access.h>
#include <lv2/ui/ui.h>

#include <gtest/gtest.h>

// After the test framework: Xlib's macros (None, Bool, Status) clash with it.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace
{
constexpr uint32_t materialPort = 12;
constexpr uint32_t mixPort = 14;
constexpr int firstParameterPort = 4;
constexpr int numParameters = 14;

struct PortWrite
{
    uint32_t port;
    float value;
};

struct Touch
{
    uint32_t port;
    bool grabbed;
};

/** What the host saw the editor do, in order: writes and touches. */
struct HostRecord
{
    std::vector<PortWrite> writes;
    std::vector<std::pair<char, uint32_t>> sequence; // 'b' touch begins, 'w' write, 'e' touch ends
    std::vector<std::pair<int, int>> sizes;

    int writesTo (uint32_t port) const
    {
        int count = 0;
        for (const auto& write : writes)
            count += write.port == port ? 1 : 0;
        return count;
    }
};

long residentKilobytes()
{
    std::ifstream status ("/proc/self/status");
    std::string line;
    while (std::getline (status, line))
        if (line.rfind ("VmRSS:", 0) == 0)
            return std::atol (line.c_str() + 6);
    return -1;
}

class EditorHost : public ::testing::Test
{
protected:
    void SetUp() override
    {
        display = XOpenDisplay (nullptr);
        if (display == nullptr)
            GTEST_SKIP() << "no X display";
        ASSERT_TRUE (lilvHost.hasPlugin());

        library = dlopen (JANGLEBOLT_LV2_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE (library, nullptr) << dlerror();
        const auto getDescriptor =
            reinterpret_cast<const LV2UI_Descriptor* (*)(uint32_t)> (dlsym (library, "lv2ui_descriptor"));
        ASSERT_NE (getDescriptor, nullptr);
        ui = getDescriptor (0);
        ASSERT_NE (ui, nullptr);
        EXPECT_STREQ (ui->URI, "https://pellmoorworks.com/plugins/janglebolt:UI");
        EXPECT_EQ (getDescriptor (1), nullptr);

        dsp = lilvHost.instantiate (44100.0);
        ASSERT_NE (dsp, nullptr);
        lilv_instance_activate (dsp->lilv);
        runBlocks (2);

        parent = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 1200, 840, 0, 0, 0);
        XMapWindow (display, parent);
        XSync (display, False);
    }

    void TearDown() override
    {
        if (editor != nullptr)
            closeEditor();
        if (dsp != nullptr)
        {
            lilv_instance_deactivate (dsp->lilv);
            lilvHost.destroy (dsp);
        }
        if (display != nullptr)
        {
            if (parent != 0)
                XDestroyWindow (display, parent);
            XCloseDisplay (display);
        }
    }

    void runBlocks (int count)
    {
        const std::vector<float> silence (256, 0.0f);
        std::vector<float> left, right;
        for (int i = 0; i < count; ++i)
            dsp->run (silence.data(), silence.data(), 256, left, right);
    }

    // Qtractor asks for the idle interface and calls it without listing the
    // idle feature; `listIdleFeature` false opens the editor its way.
    void openEditor (bool listIdleFeature = true)
    {
        static LV2UI_Write_Function write =
            [] (LV2UI_Controller controller, uint32_t port, uint32_t size, uint32_t format, const void* buffer)
        {
            auto* self = static_cast<EditorHost*> (controller);
            if (format != 0 || size != sizeof (float))
                return;
            float value;
            std::memcpy (&value, buffer, sizeof value);
            self->record.writes.push_back ({ port, value });
            self->record.sequence.emplace_back ('w', port);
            // The host takes the value into its port, as hosts do.
            self->dsp->controls[port] = value;
        };
        touchFeature = { this, [] (LV2UI_Feature_Handle handle, uint32_t port, bool grabbed) {
                            static_cast<EditorHost*> (handle)->record.sequence.emplace_back (grabbed ? 'b' : 'e', port);
                        } };
        resizeFeature = { this,
                          [] (LV2UI_Feature_Handle handle, int width, int height)
                          {
                              static_cast<EditorHost*> (handle)->record.sizes.emplace_back (width, height);
                              return 0;
                          } };
        features = { { LV2_UI__parent, reinterpret_cast<void*> (parent) },
                     { LV2_INSTANCE_ACCESS_URI, lilv_instance_get_handle (dsp->lilv) },
                     { LV2_UI__idleInterface, nullptr },
                     { LV2_UI__touch, &touchFeature },
                     { LV2_UI__resize, &resizeFeature } };
        featureList.clear();
        for (auto& feature : features)
            if (listIdleFeature || std::strcmp (feature.URI, LV2_UI__idleInterface) != 0)
                featureList.push_back (&feature);
        featureList.push_back (nullptr);

        LV2UI_Widget widget = nullptr;
        editor = ui->instantiate (ui,
                                  "https://pellmoorworks.com/plugins/janglebolt",
                                  JANGLEBOLT_LV2_BUNDLE,
                                  write,
                                  this,
                                  &widget,
                                  featureList.data());
        ASSERT_NE (editor, nullptr);
        ASSERT_NE (widget, nullptr);
        editorWindow = (Window) reinterpret_cast<uintptr_t> (widget);
        idle = static_cast<const LV2UI_Idle_Interface*> (ui->extension_data (LV2_UI__idleInterface));
        ASSERT_NE (idle, nullptr);

        // Hosts tell a new editor every port's value.
        for (int port = 0; port < (int)dsp->controls.size(); ++port)
            if (!dsp->isAudio[(size_t)port])
                ui->port_event (editor, (uint32_t)port, sizeof (float), 0, &dsp->controls[(size_t)port]);
    }

    void closeEditor()
    {
        ui->cleanup (editor);
        editor = nullptr;
        XSync (display, False);
    }

    /** The host's loop: idle calls (30 a second, as jalv makes them) with audio between. */
    void pump (int milliseconds)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (milliseconds);
        while (std::chrono::steady_clock::now() < end)
        {
            ASSERT_EQ (idle->idle (editor), 0);
            runBlocks (1);
            std::this_thread::sleep_for (std::chrono::milliseconds (33));
        }
    }

    void click (int x, int y)
    {
        const auto command = "xdotool mousemove --window " + std::to_string (editorWindow) + " " + std::to_string (x) +
                             " " + std::to_string (y) + " click 1";
        ASSERT_EQ (std::system (command.c_str()), 0) << command;
    }

    /** The editor's pixels in a rectangle of its window. */
    std::vector<unsigned long> pixels (int x, int y, int width, int height)
    {
        XSync (display, False);
        XImage* image = XGetImage (display, editorWindow, x, y, (unsigned)width, (unsigned)height, AllPlanes, ZPixmap);
        std::vector<unsigned long> result;
        if (image == nullptr)
            return result;
        for (int row = 0; row < height; ++row)
            for (int column = 0; column < width; ++column)
                result.push_back (XGetPixel (image, column, row));
        XDestroyImage (image);
        return result;
    }

    MinimalLilvHost lilvHost{ JANGLEBOLT_LV2_BUNDLE };
    MinimalLilvHost::Instance* dsp = nullptr;
    Display* display = nullptr;
    Window parent = 0;
    Window editorWindow = 0;
    void* library = nullptr;
    const LV2UI_Descriptor* ui = nullptr;
    const LV2UI_Idle_Interface* idle = nullptr;
    LV2UI_Handle editor = nullptr;
    LV2UI_Touch touchFeature{};
    LV2UI_Resize resizeFeature{};
    std::vector<LV2_Feature> features;
    std::vector<const LV2_Feature*> featureList;
    HostRecord record;
};
} // namespace

TEST_F (EditorHost, OpensAtItsSizeAndWritesNothingTheHostAlreadyHolds)
{
    openEditor();
    pump (500);
    ASSERT_FALSE (record.sizes.empty());
    EXPECT_EQ (record.sizes.back(), std::make_pair (1200, 840));
    XWindowAttributes attributes{};
    XGetWindowAttributes (display, editorWindow, &attributes);
    EXPECT_EQ (attributes.width, 1200);
    EXPECT_EQ (attributes.height, 840);
    EXPECT_TRUE (record.writes.empty()) << record.writes.size() << " writes, the first to port "
                                        << record.writes[0].port;
}

TEST_F (EditorHost, OpensForAHostThatCallsIdleWithoutListingTheFeature)
{
    openEditor (false);
    pump (500);
    ASSERT_FALSE (record.sizes.empty());
    EXPECT_EQ (record.sizes.back(), std::make_pair (1200, 840));
    XWindowAttributes attributes{};
    XGetWindowAttributes (display, editorWindow, &attributes);
    EXPECT_EQ (attributes.map_state, IsViewable);
    EXPECT_EQ (attributes.width, 1200);
}

TEST_F (EditorHost, AnEditReachesTheHostAsAPortWriteInsideATouch)
{
    openEditor();
    pump (300);
    // The Paper button (the panel's layout, at scale 1).
    click (914 + 122, 319 + 17);
    pump (400);

    ASSERT_EQ (record.writesTo (materialPort), 1);
    EXPECT_EQ (record.writes.back().value, 3.0f);
    const std::vector<std::pair<char, uint32_t>> expected{ { 'b', materialPort },
                                                           { 'w', materialPort },
                                                           { 'e', materialPort } };
    EXPECT_EQ (record.sequence, expected);

    // The plug-in takes it from the port as from any host: the next block
    // changes nothing, and nothing comes back.
    runBlocks (4);
    pump (200);
    EXPECT_EQ (record.writesTo (materialPort), 1);
}

TEST_F (EditorHost, AHostsPortChangeShowsInTheEditorAndDoesNotComeBack)
{
    openEditor();
    pump (400);
    // The Mix slider's track and thumb.
    const auto before = pixels (616, 630, 260, 30);
    ASSERT_FALSE (before.empty());

    dsp->set ("mix", 0.95f);
    runBlocks (1);
    const float value = 0.95f;
    ui->port_event (editor, mixPort, sizeof (float), 0, &value);
    pump (500);

    EXPECT_NE (pixels (616, 630, 260, 30), before) << "the Mix slider did not move";
    EXPECT_EQ (record.writesTo (mixPort), 0);
}

TEST_F (EditorHost, AnEarlierProjectsSoundIsWrittenToTheHostsPorts)
{
    // The Ardour project of 0.1.1 restored with the host's ports at their
    // defaults, as Ardour leaves them: opening the editor brings the host's
    // controls to the sound.
    LilvState* state =
        lilvHost.loadStateFile (std::string (JANGLEBOLT_ARDOUR_FIXTURE) + "/plugins/191/state1/state.ttl");
    ASSERT_NE (state, nullptr);
    lilvHost.restoreState (*dsp, state);
    lilv_state_free (state);
    runBlocks (2);
    EXPECT_EQ (dsp->get ("mix"), 0.35f);

    openEditor();
    pump (300);
    EXPECT_FLOAT_EQ (dsp->get ("mix"), 0.8f);
    EXPECT_EQ (dsp->get ("material"), 3.0f);
    EXPECT_EQ (dsp->get ("behavior"), 2.0f);
    EXPECT_FLOAT_EQ (dsp->get ("contact"), 0.8f);
    EXPECT_EQ (record.writesTo (materialPort), 1);
    // Only the four that differ.
    EXPECT_EQ (record.writes.size(), 4u);
}

TEST_F (EditorHost, AnEarlierProjectRestoredBeforeTheFirstBlockGetsOnlyItsDifferencesWritten)
{
    // jalv's order: a new instance, the state restored, then the editor,
    // before any block has run (the ports were never read).
    lilv_instance_deactivate (dsp->lilv);
    lilvHost.destroy (dsp);
    dsp = lilvHost.instantiate (44100.0);
    ASSERT_NE (dsp, nullptr);
    LilvState* state =
        lilvHost.loadStateFile (std::string (JANGLEBOLT_ARDOUR_FIXTURE) + "/plugins/191/state1/state.ttl");
    ASSERT_NE (state, nullptr);
    lilvHost.restoreState (*dsp, state);
    lilv_state_free (state);
    lilv_instance_activate (dsp->lilv);

    openEditor();
    pump (300);
    // Trigger Low's 80 Hz and the 79.99999 its parameter keeps are one value.
    std::vector<uint32_t> written;
    for (const auto& write : record.writes)
        written.push_back (write.port);
    std::sort (written.begin(), written.end());
    EXPECT_EQ (written, (std::vector<uint32_t>{ 4, 12, 13, 14 }));
}

TEST_F (EditorHost, ASecondEditorForTheSameInstanceIsRefused)
{
    openEditor();
    pump (200);
    const auto first = editor;
    LV2UI_Widget widget = nullptr;
    auto* second = ui->instantiate (
        ui,
        "https://pellmoorworks.com/plugins/janglebolt",
        JANGLEBOLT_LV2_BUNDLE,
        [] (LV2UI_Controller, uint32_t, uint32_t, uint32_t, const void*) {},
        this,
        &widget,
        featureList.data());
    EXPECT_EQ (second, nullptr);
    // The first goes on working.
    editor = first;
    click (914 + 122, 319 + 17);
    pump (300);
    EXPECT_EQ (record.writesTo (materialPort), 1);
}

TEST_F (EditorHost, OpeningAndClosingManyTimesLeavesNothingBehind)
{
    for (int i = 0; i < 3; ++i)
    {
        openEditor();
        pump (100);
        closeEditor();
    }
    const auto settled = residentKilobytes();
    for (int i = 0; i < 25; ++i)
    {
        openEditor();
        pump (70);
        closeEditor();
    }
    const auto after = residentKilobytes();
    // The editor's images and fonts are a few megabytes; 25 of them kept
    // would be far more than this.
    EXPECT_LT (after - settled, 8 * 1024) << settled << " kB, then " << after << " kB";

    // The last close left no window in ours.
    Window root = 0, parentOfChildren = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    XQueryTree (display, parent, &root, &parentOfChildren, &children, &count);
    if (children != nullptr)
        XFree (children);
    EXPECT_EQ (count, 0u);
}
