// The LV2 library's exported entry points.
//
// The framework's LV2 wrapper does all the work; the build renames its two
// exports, and these stand in front of them for what the wrapper gets wrong
// with some hosts and in its description:
// - the host's options reach the wrapper through the tolerant layer, so that
//   integer options of the other width (Audacity's block lengths) still count;
// - after the wrapper writes the bundle's description at build time, the
//   scale points of discrete parameters are moved to their plain values and
//   the maker's empty links are left out.

#undef lv2_descriptor
#undef lv2ui_descriptor

#include "shells/Lv2Description.h"
#include "shells/Lv2HostOptions.h"

#include "lv2/core/lv2.h"
#include "lv2/ui/ui.h"

#include <cstring>
#include <iostream>

extern "C" const LV2_Descriptor* frameworkLv2Descriptor (uint32_t index);
extern "C" const LV2UI_Descriptor* frameworkLv2UiDescriptor (uint32_t index);

namespace
{
// The framework's private extension through which its build helper asks the
// library to write the bundle's description files.
constexpr const char* descriptionWriterUri = "https://lv2-extensions.juce.com/turtle_recall";

struct DescriptionWriter
{
    int (*write) (const char* libraryPath);
};

const LV2_Descriptor* frameworkPlugin()
{
    static const LV2_Descriptor* descriptor = frameworkLv2Descriptor (0);
    return descriptor;
}

const LV2UI_Descriptor* frameworkUi()
{
    static const LV2UI_Descriptor* descriptor = frameworkLv2UiDescriptor (0);
    return descriptor;
}

LV2_Handle
instantiatePlugin (const LV2_Descriptor*, double sampleRate, const char* bundlePath, const LV2_Feature* const* features)
{
    const TolerantLv2Features tolerant (features);
    return frameworkPlugin()->instantiate (frameworkPlugin(), sampleRate, bundlePath, tolerant.get());
}

LV2UI_Handle instantiateUi (const LV2UI_Descriptor*,
                            const char* pluginUri,
                            const char* bundlePath,
                            LV2UI_Write_Function write,
                            LV2UI_Controller controller,
                            LV2UI_Widget* widget,
                            const LV2_Feature* const* features)
{
    const TolerantLv2Features tolerant (features);
    return frameworkUi()->instantiate (frameworkUi(), pluginUri, bundlePath, write, controller, widget, tolerant.get());
}

int writeDescription (const char* libraryPath)
{
    const auto* framework =
        static_cast<const DescriptionWriter*> (frameworkPlugin()->extension_data (descriptionWriterUri));
    if (framework == nullptr || framework->write == nullptr)
        return 1;
    if (const auto status = framework->write (libraryPath); status != 0)
        return status;

    const juce::ScopedJuceInitialiser_GUI initialiser;
    const auto path = juce::String (juce::CharPointer_UTF8 (libraryPath));
    const auto library = juce::File::isAbsolutePath (path)
                             ? juce::File (path)
                             : juce::File::getCurrentWorkingDirectory().getChildFile (path);
    if (const auto result = correctLv2Description (library); result.failed())
    {
        // The build helper's only channel: its output shows in the build log.
        std::cerr << result.getErrorMessage() << '\n';
        return 1;
    }
    return 0;
}

const void* pluginExtensionData (const char* uri)
{
    static const DescriptionWriter writer{ writeDescription };
    if (uri != nullptr && std::strcmp (uri, descriptionWriterUri) == 0)
        return &writer;
    return frameworkPlugin()->extension_data (uri);
}
} // namespace

LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor (uint32_t index)
{
    if (index != 0 || frameworkPlugin() == nullptr)
        return nullptr;

    static const LV2_Descriptor descriptor = []
    {
        auto copy = *frameworkPlugin();
        copy.instantiate = instantiatePlugin;
        copy.extension_data = pluginExtensionData;
        return copy;
    }();
    return &descriptor;
}

LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor (uint32_t index)
{
    if (index != 0 || frameworkUi() == nullptr)
        return nullptr;

    static const LV2UI_Descriptor descriptor = []
    {
        auto copy = *frameworkUi();
        copy.instantiate = instantiateUi;
        return copy;
    }();
    return &descriptor;
}
