#pragma once

// The LV2 plug-in's editor: the processor's own editor, embedded in the
// host's window (ui:parent), driven by the host's idle calls (the framework's
// message loop runs inside them, on the host's interface thread).
//
// Every edit in the editor goes through the processor's parameters, as in
// every other shell; this layer reports each change to the host through the
// UI's port writes, between touch gestures (ui:touch) when the edit is a
// gesture, so that host automation records it. A value the plug-in took from
// a port (a host's change, automation playing back) is not written back; the
// editor shows it by itself, as it reads the processor on its timer. When
// the editor opens on a sound the host's ports do not hold (a project of the
// earlier release), the first idle writes the sound's values to the host, so
// that its own controls show them.
//
// Hosts tried: jalv.gtk3 1.6.6, Ardour 7.3, Qtractor 0.9.31 (Debian 12).

#include "shells/Lv2PluginInstance.h"

#include <lv2/ui/ui.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <memory>

namespace janglebolt::lv2
{

class EditorInstance final : private juce::AudioProcessorListener, private juce::ComponentListener
{
public:
    EditorInstance (PluginInstance& plugin,
                    LV2UI_Write_Function write,
                    LV2UI_Controller controller,
                    void* parentWindow,
                    const LV2UI_Resize* hostResize,
                    const LV2UI_Touch* hostTouch);
    ~EditorInstance() override;

    /** The editor's window for the host to embed; null when no editor could
        be made (then the instance is to be deleted at once). */
    LV2UI_Widget getWidget() const;

    /** A port's value as the host holds it. */
    void portEvent (uint32_t port, uint32_t bufferSize, uint32_t format, const void* buffer);
    /** The host's idle call: runs the framework's pending messages and reports what changed. */
    int idle();
    /** The host resizes the editor's window. */
    int resizeFromHost (int width, int height);

private:
    void reportChangedParameters();
    void reportParameter (int index);
    bool sameForParameter (int index, float a, float b) const;
    void requestHostSize();

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override;
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override;
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override;
    void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;

    static bool onInterfaceThread();

    PluginInstance& plugin;
    JangleboltProcessor& processor;
    LV2UI_Write_Function writeFunction;
    LV2UI_Controller controller;
    const LV2UI_Resize* hostResize;
    const LV2UI_Touch* hostTouch;

    // The last value the host holds or was sent, per parameter; NaN until known.
    std::array<float, numParameters> reported{};
    std::array<uint32_t, numParameters> portTakesSeen{};

    std::unique_ptr<juce::Component> window;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    bool resizingForHost = false;
};

} // namespace janglebolt::lv2
