#include "shells/Lv2EditorInstance.h"

#include "editor/JangleboltEditor.h"
#include "editor/JangleboltPanel.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace juce
{
// The framework's Linux message queue, one message at a time (its plug-in
// wrappers drive their host-run loops with it).
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace janglebolt::lv2
{
namespace
{
    /** The editor's window inside the host's: sized to the editor, nothing else. */
    class EditorWindow final : public juce::Component
    {
    public:
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }
    };
} // namespace

EditorInstance::EditorInstance (PluginInstance& pluginIn,
                                LV2UI_Write_Function write,
                                LV2UI_Controller controllerIn,
                                void* parentWindow,
                                const LV2UI_Resize* hostResizeIn,
                                const LV2UI_Touch* hostTouchIn)
    : plugin (pluginIn), processor (pluginIn.getProcessor()), writeFunction (write), controller (controllerIn),
      hostResize (hostResizeIn), hostTouch (hostTouchIn)
{
    reported.fill (std::numeric_limits<float>::quiet_NaN());

    // The host's interface thread is the framework's message thread while
    // the editor lives: it calls everything here and every idle.
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();

    // One editor per instance: a second one asked for while the first is
    // open (a host showing it twice) is refused, and the host shows its own
    // controls there.
    if (processor.getActiveEditor() != nullptr)
        return;
    editor.reset (processor.createEditorIfNeeded());
    if (editor == nullptr)
        return;
    // Inside the host's window the host keeps the keyboard: a click on a
    // control leaves it there, a value box takes it while it is open.
    if (auto* ours = dynamic_cast<JangleboltEditor*> (editor.get()))
        ours->getPanel().useHostKeyboardConvention (true);

    window = std::make_unique<EditorWindow>();

    window->setOpaque (true);
    window->setSize (editor->getWidth(), editor->getHeight());
    window->addAndMakeVisible (*editor);
    window->addToDesktop (0, parentWindow);
    window->setVisible (true);
    editor->addComponentListener (this);
    processor.addListener (this);
    requestHostSize();
}

EditorInstance::~EditorInstance()
{
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
    processor.removeListener (this);
    if (editor != nullptr)
        editor->removeComponentListener (this);
    // The editor tells the processor it goes (releasing a held Listen and any
    // open gesture) before its window does.
    editor.reset();
    window.reset();
}

LV2UI_Widget EditorInstance::getWidget() const
{
    return window != nullptr ? window->getWindowHandle() : nullptr;
}

bool EditorInstance::onInterfaceThread()
{
    return juce::MessageManager::existsAndIsCurrentThread();
}

void EditorInstance::portEvent (uint32_t port, uint32_t bufferSize, uint32_t format, const void* buffer)
{
    // Control ports only: format 0, one float.
    if (format != 0 || bufferSize != sizeof (float) || buffer == nullptr)
        return;
    if (port < firstParameterPort || port >= latencyPort)
        return;

    float value;
    std::memcpy (&value, buffer, sizeof value);
    if (std::isfinite (value))
        reported[port - firstParameterPort] = value;
}

int EditorInstance::idle()
{
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
    while (juce::dispatchNextMessageOnSystemQueue (true))
    {
    }
    reportChangedParameters();
    return 0;
}

bool EditorInstance::sameForParameter (int index, float a, float b) const
{
    // 80 Hz from the host and the 79.99999 the parameter keeps of it are one
    // setting: compared as the parameter stores them.
    if (a == b)
        return true;
    if (!std::isfinite (a) || !std::isfinite (b))
        return false;
    const auto* parameter = processor.getParameterById (parameterTable[(size_t)index].id);
    return parameter != nullptr && parameter->convertTo0to1 (a) == parameter->convertTo0to1 (b);
}

void EditorInstance::reportParameter (int index)
{
    const auto live = processor.getParameterValue (parameterTable[(size_t)index].id);
    auto& last = reported[(size_t)index];
    if (sameForParameter (index, live, last))
        return;

    // A value the plug-in has taken from the port since the last look is
    // the host's own (automation, the host's controls, the echo of a write).
    const auto taken = plugin.getValueTakenFromPort (index);
    if (taken.count != portTakesSeen[(size_t)index])
    {
        portTakesSeen[(size_t)index] = taken.count;
        if (live == taken.value)
        {
            last = live;
            return;
        }
    }

    last = live;
    writeFunction (controller, parameterPort (index), sizeof (float), 0, &live);
}

void EditorInstance::reportChangedParameters()
{
    for (int i = 0; i < numParameters; ++i)
        reportParameter (i);
}

void EditorInstance::audioProcessorParameterChanged (juce::AudioProcessor*, int index, float)
{
    // The editor's edits arrive here on the interface thread, at once; other
    // threads' (a host restoring a state) are reported at the next idle.
    if (onInterfaceThread() && index >= 0 && index < numParameters)
        reportParameter (index);
}

void EditorInstance::audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index)
{
    if (!onInterfaceThread() || index < 0 || index >= numParameters)
        return;
    reportChangedParameters();
    if (hostTouch != nullptr && hostTouch->touch != nullptr)
        hostTouch->touch (hostTouch->handle, parameterPort (index), true);
}

void EditorInstance::audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index)
{
    if (!onInterfaceThread() || index < 0 || index >= numParameters)
        return;
    reportChangedParameters();
    if (hostTouch != nullptr && hostTouch->touch != nullptr)
        hostTouch->touch (hostTouch->handle, parameterPort (index), false);
}

int EditorInstance::resizeFromHost (int width, int height)
{
    if (width <= 0 || height <= 0)
        return 1;
    const juce::ScopedValueSetter<bool> scope (resizingForHost, true);
    // The editor keeps its own limits and shape; the window follows it.
    editor->setBoundsConstrained ({ 0, 0, width, height });
    window->setSize (editor->getWidth(), editor->getHeight());
    return 0;
}

void EditorInstance::componentMovedOrResized (juce::Component&, bool, bool wasResized)
{
    if (wasResized && !resizingForHost)
    {
        window->setSize (editor->getWidth(), editor->getHeight());
        requestHostSize();
    }
}

void EditorInstance::requestHostSize()
{
    if (hostResize != nullptr && hostResize->ui_resize != nullptr)
        hostResize->ui_resize (hostResize->handle, editor->getWidth(), editor->getHeight());
}

} // namespace janglebolt::lv2
