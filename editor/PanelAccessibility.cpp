// The panel for the keyboard and for screen readers: the order Tab and a
// screen reader follow, how the lit buttons and the painted displays are
// described, and what actions announce.

#include "editor/JangleboltPanel.h"

#include "editor/EditorFonts.h"
#include "editor/ParameterText.h"
#include "editor/PanelFocusOrder.h"
#include "processor/JangleboltProcessor.h"

namespace
{
/** "Mix", "Mix and Output", "Mix, Tone and Output" or "5 controls". */
juce::String describeControls (const juce::StringArray& names)
{
    if (names.size() > 3)
        return juce::String (names.size()) + " controls";
    // One name joins to itself and an empty list to an empty string, so the "and" below has at
    // least two names to work with.
    if (names.size() <= 1)
        return names.joinIntoString ({});
    // The last argument is a count: of three names the first two are joined as "Mix, Tone", then "
    // and Output" follows.
    return names.joinIntoString (", ", 0, names.size() - 1) + " and " + names[names.size() - 1];
}
} // namespace

// Gives the controls callbacks rather than fixed texts, so that what is spoken is read from the
// processor at the moment it is asked for. Nothing is announced from here; updateReadouts reports
// the changes later.
void JangleboltPanel::setUpAccessibility()
{
    // Children are listed under the panel, in the panel's own order.
    setFocusContainerType (FocusContainerType::focusContainer);

    for (auto* button : { &bypassButton, &autoGainButton, &lockMixButton, &lockOutputButton, &peakButton })
        button->setKind (PanelButton::Kind::toggle);

    const auto describeChoice = [] (PanelButton& button, const juce::String& group, size_t index, size_t count)
    {
        // The index counts from zero but is spoken from one: slot B, index 1 of 2, reads "Sound
        // slot, 2 of 2".
        button.setKind (PanelButton::Kind::choice);
        button.setDescription (group + ", " + juce::String (index + 1) + " of " + juce::String (count));
    };
    describeChoice (slotAButton, "Sound slot", 0, 2);
    describeChoice (slotBButton, "Sound slot", 1, 2);
    for (size_t i = 0; i < materialButtons.size(); ++i)
        describeChoice (materialButtons[i], "Material", i, materialButtons.size());
    for (size_t j = 0; j < behaviorButtons.size(); ++j)
        describeChoice (behaviorButtons[j], "Behavior", j, behaviorButtons.size());

    autoGainButton.setValueText ([this]
    {
        // The switch is a float parameter, with 0.5 and above meaning on. While it is off the
        // correction is left out, whatever autoGainDb holds.
        if (processor.getParameterValue ("autoGain") < 0.5f)
            return juce::String ("Off");
        const auto correction = processor.autoGainDb.load();
        // Only the plus sign is added by hand, for zero as well.
        return juce::String (correction >= 0.0f ? "+" : "") + withDecimals (correction, 1) + " dB";
    });
    peakButton.setValueText ([this] { return juce::String (processor.outputClipped.load() ? "clipped" : "no clipping"); });
    presetNameButton.setValueText ([this] { return juce::String (processor.isPresetModified() ? "changed" : "unchanged"); });

    // Names that follow the sound, for screen readers only.
    presetNameButton.setSpokenTitle ([this] { return processor.getPresetName(); });
    bypassButton.setSpokenTitle ([this] { return bypassButton.getButtonText(); });
    // The copy goes from the active slot to the other one, so the name turns round whenever the
    // slot changes.
    copySlotButton.setSpokenTitle ([this] { return juce::String (processor.getActiveABSlot() == 0 ? "Copy A to B" : "Copy B to A"); });

    makerLink.setTitle (panelLayout::makerLinkText);

    addAndMakeVisible (contactDisplay);
    contactDisplay.setBounds (panelLayout::contactDisplayArea);
    contactDisplay.setDescription ("The arrow keys move Contact, as dragging the display does. CONTACT while the "
                                   "object touches the surface, READY while it does not.");
    // The display works in positions from 0 to 1, the processor in the parameter's own unit. This
    // and setPosition convert through the same range and must stay inverses, or a step would start
    // from a different place than the last one ended.
    contactDisplay.getPosition = [this]
    {
        const auto& range = processor.getParameterById ("contact")->getNormalisableRange();
        return (double) range.convertTo0to1 (processor.getParameterValue ("contact"));
    };
    contactDisplay.setPosition = [this] (double position)
    {
        const auto& range = processor.getParameterById ("contact")->getNormalisableRange();
        processor.setParameterValue ("contact", range.convertFrom0to1 ((float) position));
        // The other controls showing Contact are brought up to date at once, and the painted
        // display is redrawn with them.
        refreshFromProcessor();
        repaint (panelLayout::contactDisplayArea);
    };
    contactDisplay.describe = [this]
    {
        return formatParameterText ("contact", processor.getParameterValue ("contact")) + ", "
               + (contactIndicatorLit (readPaintValues()) ? "CONTACT" : "READY");
    };
    // The run of key steps brackets the parameter changes with one begin and one end, so a held
    // arrow key is a single gesture for the host.
    contactDisplay.keySteps.onStart = [this] { processor.beginParameterGesture ("contact"); };
    contactDisplay.keySteps.onEnd = [this] { processor.endParameterGesture ("contact"); };

    // Over the meters they describe, so a screen reader's highlight lands there.
    addAndMakeVisible (inputLevelReadout);
    inputLevelReadout.setBounds (620, 740, 180, 26);
    addAndMakeVisible (outputLevelReadout);
    outputLevelReadout.setBounds (830, 740, 340, 26);

    // A named slider's ring takes in its range captions, which belong to it.
    focusRing.areaOf = [this] (juce::Component* control)
    {
        // The ring is drawn in the panel's coordinates, so the control's own bounds are converted
        // first. The caption bounds are used unconverted, which holds as long as the labels are
        // direct children of the panel.
        auto area = getLocalArea (control, control->getLocalBounds());
        for (const auto& record : namedSliders)
            if (&record->slider == control && record->leftRangeLabel.isVisible())
                area = area.getUnion (record->leftRangeLabel.getBounds()).getUnion (record->rightRangeLabel.getBounds());
        return area;
    };

    // Last, so that the ring is drawn over every control.
    addAndMakeVisible (focusRing);
    // Taken once, from the panel's present size, so the panel must be sized before this runs.
    focusRing.setBounds (getLocalBounds());
    // With true the ring also hears mouse events on the nested children, not just those on the
    // panel itself.
    addMouseListener (&focusRing, true);
}

// The one list behind Tab, the screen reader's order, findControlHolding and showFocusRingFor; a
// control left out of it is missing from all of them. It is built afresh on each call, because the
// about overlay belongs to it only while it exists.
std::vector<juce::Component*> JangleboltPanel::getReadingOrder() const
{
    // The traversers need non-const pointers; the list itself changes nothing in the panel.
    auto* self = const_cast<JangleboltPanel*> (this);
    std::vector<juce::Component*> order { &self->previousPresetButton, &self->nextPresetButton, &self->presetNameButton,
                                          &self->saveButton,           &self->loadButton,       &self->undoButton,
                                          &self->redoButton,           &self->slotAButton,      &self->slotBButton,
                                          &self->copySlotButton,       &self->bypassButton,     &self->contactDisplay };

    for (auto& button : self->materialButtons)
        order.push_back (&button);
    for (auto& button : self->behaviorButtons)
        order.push_back (&button);

    const auto slider = [this] (const char* id) -> juce::Component* {
        auto* record = findNamedSlider (id);
        return record != nullptr ? &record->slider : nullptr;
    };
    for (const auto* id : { "contact", "tightness", "weight", "decay" })
        order.push_back (slider (id));
    order.insert (order.end(), { &self->lockMixButton, &self->autoGainButton, &self->lockOutputButton });
    for (const auto* id : { "sensitivity", "tone", "mix", "output", "triggerLow", "triggerHigh" })
        order.push_back (slider (id));

    order.insert (order.end(), { &self->listenButton, &self->inputLevelReadout, &self->outputLevelReadout, &self->peakButton,
                                 &self->makerLink, &self->aboutButton, &self->settingsButton, &self->shuffleButton });

    if (aboutOverlay != nullptr)
        order.push_back (aboutOverlay.get());
    return order;
}

// Finds the listed control that is the component or contains it, so that a child inside a slider
// counts as the slider. Gives nullptr for anything outside the listed controls.
juce::Component* JangleboltPanel::findControlHolding (juce::Component* component) const
{
    for (auto* control : getReadingOrder())
        if (control != nullptr && (control == component || control->isParentOf (component)))
            return control;
    return nullptr;
}

// JUCE asks this traverser for Tab and the one from createFocusTraverser for the accessibility
// order. Both take the list through a callback, so neither holds on to an old order.
std::unique_ptr<juce::ComponentTraverser> JangleboltPanel::createKeyboardFocusTraverser()
{
    return std::make_unique<PanelFocusOrder> ([this] { return getReadingOrder(); }, true);
}

std::unique_ptr<juce::ComponentTraverser> JangleboltPanel::createFocusTraverser()
{
    return std::make_unique<PanelFocusOrder> ([this] { return getReadingOrder(); }, false);
}

// Suited to frequent calls: notifyIfSpokenChanged compares with the last spoken text and stays
// silent when it is the same. A button given its own value text or spoken title must be in the
// list below, or its changes go unreported.
void JangleboltPanel::updateReadouts()
{
    contactDisplay.update();
    inputLevelReadout.update();
    outputLevelReadout.update();

    // These buttons' names and values change with the sound, not with a click.
    for (auto* button : { &autoGainButton, &peakButton, &presetNameButton, &bypassButton, &copySlotButton })
        button->notifyIfSpokenChanged();
}

// Finds out what an undo did by comparing snapshots from either side of it, so the first must be
// taken before the processor acts.
void JangleboltPanel::undoAndAnnounce (bool redo)
{
    const auto before = processor.captureSnapshot();
    if (redo)
        processor.redo();
    else
        processor.undo();
    refreshFromProcessor();
    const auto after = processor.captureSnapshot();

    juce::StringArray changed;
    const auto& parameters = processor.getParameters();
    // Values and parameters are matched by index, and the loop stops at the shortest of the three
    // lists.
    for (size_t i = 0; i < before.values.size() && i < after.values.size() && i < (size_t) parameters.size(); ++i)
        if (before.values[i] != after.values[i])
            changed.add (parameters[(int) i]->getName (64));

    const juce::String action = redo ? "Redo" : "Undo";
    // With no value changed, a different preset name still counts as something undone and is
    // spoken instead. When values did change, only the controls are named, as in "Undo: Mix and
    // Output".
    if (changed.isEmpty())
        announce (before.presetName != after.presetName ? action + ": " + after.presetName : "Nothing to " + action.toLowerCase());
    else
        announce (action + ": " + describeControls (changed));
}

void JangleboltPanel::announcePresetLoaded()
{
    announce ("Loaded " + processor.getPresetName());
}

// Looks for the component's fixed title, not the spoken one, so a preset's name does not find its
// button. The first match in reading order gets the ring; false means no control has that title.
bool JangleboltPanel::showFocusRingFor (const juce::String& title)
{
    for (auto* control : getReadingOrder())
    {
        if (control->getTitle() == title)
        {
            focusRing.markForPicture (control);
            return true;
        }
    }
    return false;
}
