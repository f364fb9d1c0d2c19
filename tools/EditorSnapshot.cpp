/*
 * Plays a recording through a processor, draws the plugin's editor around that processor into an
 * image, and writes the processor's display values as JSON. The processor is the only link between
 * the three steps: drawing and JSON show whatever state it is in, so playThrough has to run first
 * if they are to show the end of a recording.
 */
#include "EditorSnapshot.h"

#include "OfflineRenderer.h"
#include "editor/JangleboltEditor.h"
#include "editor/JangleboltPanel.h"
#include "editor/PanelLayout.h"

namespace janglebolt::snapshot
{

juce::Result playThrough (JangleboltProcessor& processor, const juce::File& audio)
{
    render::InputAudio input;
    if (auto probe = render::openRenderInput (audio, false, input); probe.failed())
        return probe;

    const double sampleRate = input.sampleRate;
    const int channels = input.channels;
    const juce::int64 length = input.heldLength;

    // Any channel count other than one asks for stereo. The layout has to be accepted before
    // prepareToPlay, which sets the processor up for it.
    const auto channelSet = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (channelSet);
    layout.outputBuses.add (channelSet);
    if (!processor.setBusesLayout (layout))
        return juce::Result::fail ("the processor refused a " + channelSet.getDescription() + " layout");

    constexpr int blockSize = 512;
    processor.setNonRealtime (true);
    processor.prepareToPlay (sampleRate, blockSize);

    juce::AudioBuffer<float> buffer (channels, blockSize);
    juce::MidiBuffer midi;
    for (juce::int64 position = 0; position < length; position += blockSize)
    {
        const int count = (int)std::min<juce::int64> (blockSize, length - position);
        // The last block may be shorter: 1200 samples give blocks of 512, 512 and 176. The final
        // true keeps the storage already allocated when the buffer shrinks.
        buffer.setSize (channels, count, false, false, true);
        if (auto read = input.read (buffer, count, position); read.failed())
            return read;
        processor.processBlock (buffer, midi);
    }
    return juce::Result::ok();
}

namespace
{
    /** The panel's button standing at `bounds`: the component the real menu is attached to. */
    juce::Component* findButtonAt (JangleboltPanel& panel, juce::Rectangle<int> bounds)
    {
        // Looks only at direct children and needs an exact match of position and size, so a button
        // must stand just where PanelLayout puts it.
        for (auto* child : panel.getChildren())
            if (dynamic_cast<juce::Button*> (child) != nullptr && child->getBounds() == bounds)
                return child;
        return nullptr;
    }

    /** Opens the menu as the button would, but inside the panel rather than in
        a window of its own, so that it is part of the drawn image. It takes
        the panel's scale and look, as the real menu does. */
    void openMenu (JangleboltPanel& panel, const juce::String& name)
    {
        // Any name other than "settings" opens the preset menu.
        const bool settings = name == "settings";
        auto* target = findButtonAt (panel, settings ? panelLayout::settings.bounds : panelLayout::presetName.bounds);
        jassert (target != nullptr);

        juce::Array<juce::File> listedFiles;
        auto menu = settings ? panel.createSettingsMenu() : panel.createPresetMenu (listedFiles);
        // Returns at once without waiting for a choice; the menu stays open until drawEditor
        // dismisses it.
        menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (target).withParentComponent (&panel));
    }
} // namespace

juce::Image drawEditor (JangleboltProcessor& processor, int windowWidth, const PanelView& view)
{
    // Set on the processor itself, before the editor is built, and still set after the image is
    // drawn.
    if (view.listenHeld)
        processor.listenActive.store (true);

    JangleboltEditor editor (processor, view.userPresetsFolder);
    editor.setSize (windowWidth, juce::roundToInt (windowWidth * 0.7));
    auto& panel = editor.getPanel();

    if (view.aboutCard)
        panel.showAboutOverlay();

    // An unknown value id is passed over and the image is drawn without a text box, whereas an
    // unknown focused control gives a null image.
    if (view.editedValue.has_value())
        if (auto* record = panel.findNamedSlider (*view.editedValue))
            record->slider.showTextBox();

    // Comes before the menu opens, so this early return leaves no menu behind.
    if (view.focusedControl.has_value() && ! panel.showFocusRingFor (*view.focusedControl))
        return {};

    if (view.menu.has_value())
        openMenu (panel, *view.menu);

    // A scale of 1 gives one pixel per unit, so a width of 1000 makes an image of 1000 by 700.
    auto image = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
    // The menu must stay open until it has been drawn, and be dismissed while the panel it was
    // opened in still exists.
    juce::PopupMenu::dismissAllActiveMenus();
    return image;
}

juce::String displayValuesAsJson (const JangleboltProcessor& processor)
{
    auto* object = new juce::DynamicObject();
    // The var shares ownership of the object from here on and frees it on return; the raw pointer
    // only serves to fill it.
    const juce::var result (object);

    const auto pair = [] (const std::array<std::atomic<float>, 2>& values) {
        return juce::var (juce::Array<juce::var>{ values[0].load(), values[1].load() });
    };
    object->setProperty ("inputPeak", pair (processor.inputPeak));
    object->setProperty ("outputPeak", pair (processor.outputPeak));
    object->setProperty ("contactLevel", processor.contactLevel.load());
    object->setProperty ("triggerLevel", processor.triggerLevel.load());
    object->setProperty ("objectPosition", processor.objectPosition.load());
    object->setProperty ("autoGainDb", processor.autoGainDb.load());
    object->setProperty ("outputClipped", processor.outputClipped.load());

    // In storage order, the order the display draws it in.
    juce::Array<juce::var> history;
    for (const auto& entry : processor.surfaceHistory)
        history.add (entry.load());
    object->setProperty ("surfaceHistory", history);

    return juce::JSON::toString (result, true);
}

} // namespace janglebolt::snapshot
