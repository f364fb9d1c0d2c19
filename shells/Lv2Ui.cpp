// The LV2 editor's entry points: the UI descriptor and its C callbacks, each
// a thin call into EditorInstance. Nothing may throw across the host's C
// boundary: an editor that cannot be made is reported as a null handle, and
// the host shows its own controls instead.

#include "shells/Lv2EditorInstance.h"
#include "shells/Lv2Features.h"
#include "shells/Lv2WindowManagerAtoms.h"

#include <lv2/instance-access/instance-access.h>
#include <lv2/ui/ui.h>

#include <cstring>

namespace janglebolt::lv2
{
namespace
{
    EditorInstance& editorOf (LV2UI_Handle handle) noexcept
    {
        return *static_cast<EditorInstance*> (handle);
    }

    LV2UI_Handle instantiate (const LV2UI_Descriptor*,
                              const char* uri,
                              const char*,
                              LV2UI_Write_Function write,
                              LV2UI_Controller controller,
                              LV2UI_Widget* widget,
                              const LV2_Feature* const* features)
    {
        // The editor draws the processor's own state: it needs the instance in
        // the same process and a window to live in. It runs on the host's idle
        // calls, which it offers as extension data; not every host that makes
        // them also lists the idle feature (Qtractor asks for the interface
        // without), so its absence refuses nothing.
        auto* plugin =
            static_cast<PluginInstance*> (const_cast<void*> (findFeature (features, LV2_INSTANCE_ACCESS_URI)));
        void* parent = const_cast<void*> (findFeature (features, LV2_UI__parent));
        if (uri == nullptr || std::strcmp (uri, pluginUri) != 0 || plugin == nullptr || parent == nullptr ||
            write == nullptr || widget == nullptr)
            return nullptr;

        if (!ensureWindowManagerAtomsExist())
            return nullptr;

        try
        {
            auto* editor =
                new EditorInstance (*plugin,
                                    write,
                                    controller,
                                    parent,
                                    static_cast<const LV2UI_Resize*> (findFeature (features, LV2_UI__resize)),
                                    static_cast<const LV2UI_Touch*> (findFeature (features, LV2_UI__touch)));
            *widget = editor->getWidget();
            if (*widget == nullptr)
            {
                delete editor;
                return nullptr;
            }
            return editor;
        }
        catch (...)
        {
            return nullptr;
        }
    }

    void cleanup (LV2UI_Handle handle)
    {
        delete static_cast<EditorInstance*> (handle);
    }

    void portEvent (LV2UI_Handle handle, uint32_t port, uint32_t bufferSize, uint32_t format, const void* buffer)
    {
        editorOf (handle).portEvent (port, bufferSize, format, buffer);
    }

    int idle (LV2UI_Handle handle)
    {
        try
        {
            return editorOf (handle).idle();
        }
        catch (...)
        {
            return 1;
        }
    }

    int resize (LV2UI_Feature_Handle handle, int width, int height)
    {
        // As the editor's own extension, the host passes the editor's handle.
        return editorOf (handle).resizeFromHost (width, height);
    }

    const void* extensionData (const char* uri)
    {
        static const LV2UI_Idle_Interface idleInterface{ idle };
        static const LV2UI_Resize resizeInterface{ nullptr, resize };

        if (uri == nullptr)
            return nullptr;
        if (std::strcmp (uri, LV2_UI__idleInterface) == 0)
            return &idleInterface;
        if (std::strcmp (uri, LV2_UI__resize) == 0)
            return &resizeInterface;
        return nullptr;
    }

    const LV2UI_Descriptor descriptor{ uiUri, instantiate, cleanup, portEvent, extensionData };
} // namespace
} // namespace janglebolt::lv2

extern "C" LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor (uint32_t index)
{
    return index == 0 ? &janglebolt::lv2::descriptor : nullptr;
}
