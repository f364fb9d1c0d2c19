/*
 * Builds the panel's controls, wires them to the processor's parameters and settings, and keeps
 * what they show in step with it. Edits go one way, from a control's callback into the processor;
 * the display comes back through refreshFromProcessor, which many callbacks run at once and the
 * timer runs on each tick. Sliders, buttons and listeners have to exist before the palette is
 * applied, the first refresh runs and the timer starts, since those steps walk over them. The
 * destructor takes the listeners off again before the members go. Painting works from a snapshot
 * of the processor's values taken at the start of each paint.
 */
#include "editor/JangleboltPanel.h"

#include "editor/EditorFonts.h"
#include "editor/ParameterText.h"
#include "processor/JangleboltProcessor.h"

namespace
{
constexpr int refreshRateHz = 30;
// Compared with parameter values in their own units, not with normalised 0 to 1 positions.
constexpr float unchangedTolerance = 1.0e-6f;
// Contact and trigger levels at or below this count as still, which lets the timer stop
// repainting.
constexpr float activityThreshold = 0.0003f;
// Added once per active tick, so at 30 ticks a second the phase advances by about 12.3 a second.
constexpr float animationStep = 0.41f;
constexpr int tooltipDelayMs = 650;
constexpr int sliderDragDistance = 260;

constexpr int readoutTickInterval = 8; // about four times a second at 30 Hz

/** A meter's peak in words: "-12.3 dB", or "below -60 dB" under the meter's floor. */
juce::String levelText (float peak)
{
    // The floor keeps a peak of 0 away from log10 (0): it becomes -180 dB and is reported as
    // "below -60 dB". A peak of 0.5 gives 20 * log10 (0.5) = -6.02, shown as "-6.0 dB".
    const auto decibels = 20.0f * std::log10 (juce::jmax (peak, 1.0e-9f));
    if (decibels < -60.0f)
        return "below -60 dB";
    return withDecimals (decibels, 1) + " dB";
}

// Gives one text when both channels read the same and names the sides otherwise. The comparison is
// made on the finished texts, so peaks of 0.5 and 0.501 (-6.02 and -6.00 dB) both read "-6.0 dB"
// and are reported once, and two channels under the floor give a single "below -60 dB".
juce::String stereoLevelText (const std::array<std::atomic<float>, 2>& peaks)
{
    const auto left = levelText (peaks[0].load()), right = levelText (peaks[1].load());
    return left == right ? left : "left " + left + ", right " + right;
}

// The slider creates its value box as a Label child, so the box is found by type among the
// children. The refresh asks this before it sets a slider, because a new value would also replace
// the text being typed.
bool isValueBoxBeingEdited (const juce::Slider& slider)
{
    for (auto* child : slider.getChildren())
        if (auto* box = dynamic_cast<juce::Label*> (child))
            if (box->isBeingEdited())
                return true;
    return false;
}
} // namespace

float panelLayout::triggerFrequencyToX (float frequency) noexcept
{
    // Logarithmic, so equal frequency ratios take equal distances: the lowest frequency lands on
    // the track's left edge, the lowest times the span on the right edge, and the lowest times the
    // square root of the span in the middle. The frequency must be above zero, and one outside the
    // track's range gives an x outside the track, as nothing is clamped here.
    return (float)triggerTrackArea.getX() + (float)triggerTrackArea.getWidth() *
                                                std::log (frequency / triggerTrackLowestHz) /
                                                std::log (triggerTrackSpan);
}

//==============================================================================
JangleboltPanel::JangleboltPanel (JangleboltProcessor& processorToEdit, const juce::File& presetsFolder)
    : processor (processorToEdit),
      userPresetsFolder (presetsFolder == juce::File() ? ::getUserPresetsFolder() : presetsFolder),
      palette (paletteForIndex (0)), tooltipWindow (this, tooltipDelayMs),
      presetNameButton (panelLayout::presetName.text), listenButton (panelLayout::listen.text),
      makerLink (panelLayout::makerLinkText, juce::URL (panelLayout::makerWebSite)),
      inputLevelReadout ("Input level", [this] { return stereoLevelText (processor.inputPeak); }),
      outputLevelReadout ("Output level", [this] { return stereoLevelText (processor.outputPeak); }),
      focusRing ([this] (juce::Component* c) { return findControlHolding (c); })
{
    // Set on the panel before any child is added; children without a look of their own inherit
    // this one.
    setLookAndFeel (&flatLook);
    setSize (panelLayout::baseWidth, panelLayout::baseHeight);
    setWantsKeyboardFocus (true);
    setTitle ("Janglebolt contact distortion");
    setDescription ("Drag the Contact display or use the named sliders. Shift-drag adjusts finely; double-click "
                    "resets a control.");

    setUpHeaderButtons();
    setUpChoiceButtons();

    for (const auto& spec : panelLayout::namedSliders)
        addNamedSlider (spec.parameterId, spec.name, spec.x, spec.y, spec.width, spec.rangeText, spec.tooltip);

    placeButton (lockMixButton, panelLayout::lockMix);
    lockMixButton.onClick = [this] { toggleSetting (processor.mixLocked); };
    placeButton (lockOutputButton, panelLayout::lockOutput);
    lockOutputButton.onClick = [this] { toggleSetting (processor.outputLocked); };

    for (const auto& box : panelLayout::triggerBoxes)
    {
        // The trigger boxes go through the same function as the other sliders to get the same
        // parameter wiring, text conversion and refresh. The anchor and the width of 0 are only
        // placeholders: the slider gets its real bounds just below and the three labels are
        // hidden.
        addNamedSlider (box.parameterId,
                        box.name,
                        panelLayout::triggerBoxAnchorX,
                        panelLayout::triggerBoxAnchorY,
                        0,
                        {},
                        box.tooltip);
        // Relies on addNamedSlider appending its record last.
        auto& record = *namedSliders.back();
        record.slider.setBounds (box.bounds);
        for (auto* label : { &record.nameLabel, &record.leftRangeLabel, &record.rightRangeLabel })
            label->setVisible (false);
    }

    setUpSwitches();
    setUpFooter();
    setUpAccessibility();
    addMouseListener (&focusKeeper, true);
    addKeyListener (&focusKeeper);
    // A key press is offered to the focused control first and climbs to the parents only if it is
    // not used. A listener on the panel alone would therefore miss the keys a control uses itself,
    // such as a slider's arrow keys.
    for (auto* control : getReadingOrder())
        if (control != nullptr)
            control->addKeyListener (&focusKeeper);
    // The About card, like a value box, holds the keyboard while it is open (Escape closes it).
    hostKeyboard.keyboardAfterClick = [this] (const juce::MouseEvent& e) -> juce::Component*
    {
        // The order decides: an open value box keeps the keyboard wherever the press landed, then
        // the About card, and only without either does a press on the panel's own background give
        // it to the panel. A press on a child control then yields null.
        if (auto* entry = findOpenEntry())
            return entry;
        if (aboutOverlay != nullptr && aboutOverlay->isVisible())
            return aboutOverlay.get();
        return e.eventComponent == this ? this : nullptr;
    };
    // An undefined wrapper counts as a window of our own, like the standalone program, so there
    // the controls take the keyboard on a click in the usual way.
    useHostKeyboardConvention (processor.wrapperType != juce::AudioProcessor::wrapperType_Standalone
                               && processor.wrapperType != juce::AudioProcessor::wrapperType_Undefined);

    showWarning = [] (const juce::String& message)
    { juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "Janglebolt", message); };

    announce = [] (const juce::String& message)
    { juce::AccessibilityHandler::postAnnouncement (message, juce::AccessibilityHandler::AnnouncementPriority::medium); };

    askToReplace = [] (const juce::File& existing, std::function<void (bool)> answer)
    {
        // The box is asynchronous, so this returns before the user has chosen and the answer is
        // captured by value to live until then. Replace is the first button and reports 1; any
        // other result is passed on as false, so the file is replaced only on an explicit yes.
        juce::AlertWindow::showAsync (
            juce::MessageBoxOptions()
                .withIconType (juce::MessageBoxIconType::WarningIcon)
                .withTitle ("Janglebolt")
                .withMessage ("\"" + existing.getFileName() + "\" already exists. Do you want to replace it?")
                .withButton ("Replace")
                .withButton ("Cancel"),
            [answer] (int button) { answer (button == 1); });
    };

    // Comes after the sliders are built because it colours their labels. The refresh that follows
    // fills in the remaining state, and the timer starts last so that its first tick finds a
    // complete panel.
    applyPaletteIndex (processor.palette.load());
    refreshFromProcessor();
    startTimerHz (refreshRateHz);
}

JangleboltPanel::~JangleboltPanel()
{
    // focusKeeper and hostKeyboard are declared after the controls, so they are destroyed before
    // them. The listeners come off here, while both sides still exist, or the controls would be
    // left holding pointers to destroyed objects.
    removeMouseListener (&focusKeeper);
    removeKeyListener (&focusKeeper);
    removeMouseListener (&hostKeyboard);
    for (auto* control : getReadingOrder())
        if (control != nullptr)
            control->removeKeyListener (&focusKeeper);
    stopTimer();
    // Neither an audition nor an open drag may outlive the window.
    processor.listenActive.exchange (false);
    processor.finishPendingEdits();
    // flatLook is a member and is gone before the Component base class is destroyed, so the panel
    // must let go of it first.
    setLookAndFeel (nullptr);
    presetChooser.reset();
    aboutOverlay.reset();
}

//==============================================================================
void JangleboltPanel::placeButton (juce::Button& button, const panelLayout::ButtonSpec& spec)
{
    addAndMakeVisible (button);
    button.setBounds (spec.bounds);
    button.setTooltip (spec.tooltip);
    // The title is what a screen reader names the button by. It is separate from the button text,
    // which the refresh later rewrites on some buttons, such as the preset name and Auto Gain.
    button.setTitle (spec.text);
    button.setButtonText (spec.text);
}

void JangleboltPanel::setUpHeaderButtons()
{
    using namespace panelLayout;

    placeButton (previousPresetButton, previousPreset);
    placeButton (nextPresetButton, nextPreset);
    placeButton (presetNameButton, presetName);
    placeButton (saveButton, save);
    placeButton (loadButton, load);
    placeButton (undoButton, undo);
    placeButton (redoButton, redo);
    placeButton (slotAButton, slotA);
    placeButton (slotBButton, slotB);
    placeButton (copySlotButton, copySlot);
    placeButton (bypassButton, bypass);

    previousPresetButton.onClick = [this] { stepFactoryPreset (-1); };
    nextPresetButton.onClick = [this] { stepFactoryPreset (1); };
    presetNameButton.onClick = [this] { showPresetMenu(); };
    saveButton.onClick = [this] { openPresetDialog (true); };
    loadButton.onClick = [this] { openPresetDialog (false); };
    undoButton.onClick = [this] { undoAndAnnounce (false); };
    redoButton.onClick = [this] { undoAndAnnounce (true); };
    slotAButton.onClick = [this]
    {
        // The switch comes first and the refresh reads the result, so the sliders and the lit slot
        // button follow at once instead of on the next tick, up to 33 ms later.
        processor.selectABSlot (0);
        refreshFromProcessor();
        announce ("A");
    };
    slotBButton.onClick = [this]
    {
        processor.selectABSlot (1);
        refreshFromProcessor();
        announce ("B");
    };
    copySlotButton.onClick = [this]
    {
        processor.copyActiveToOtherSlot();
        refreshFromProcessor();
    };
    bypassButton.onClick = [this] { toggleParameter ("bypass"); };
}

void JangleboltPanel::setUpChoiceButtons()
{
    // The choice buttons never toggle themselves: their lit state follows the
    // parameter through the refresh, so exactly one of each group is lit.
    for (size_t i = 0; i < materialButtons.size(); ++i)
    {
        placeButton (materialButtons[i], panelLayout::materials[i]);
        materialButtons[i].onClick = [this, i]
        {
            // The button's index is the parameter's value: the third button (i = 2) writes 2.0,
            // and the refresh casts that back to 2 to light the same button. The order of the
            // layout's button table must therefore match the order of the parameter's choices.
            processor.setParameterValue ("material", (float)i);
            refreshFromProcessor();
        };
    }

    for (size_t j = 0; j < behaviorButtons.size(); ++j)
    {
        placeButton (behaviorButtons[j], panelLayout::behaviors[j]);
        behaviorButtons[j].onClick = [this, j]
        {
            processor.setParameterValue ("behavior", (float)j);
            refreshFromProcessor();
        };
    }
}

void JangleboltPanel::setUpSwitches()
{
    placeButton (listenButton, panelLayout::listen);
    listenButton.onHoldChange = [this] (bool held)
    {
        // Follows the hold itself, true on press and false on release, so listening lasts only as
        // long as the button is held. Escape and the destructor clear the same flag.
        processor.listenActive.exchange (held);
        refreshFromProcessor();
        // The meter caption says what is heard even when no sound makes the tick active.
        repaint (panelLayout::triggerAndMeterRow);
    };

    placeButton (autoGainButton, panelLayout::autoGain);
    autoGainButton.onClick = [this] { toggleParameter ("autoGain"); };

    placeButton (peakButton, panelLayout::peak);
    // No refresh here: the lamp goes dark with the next tick.
    peakButton.onClick = [this] { processor.outputClipped.exchange (false); };
}

void JangleboltPanel::setUpFooter()
{
    addAndMakeVisible (makerLink);
    makerLink.setFont (editorFont (16.0f, true), false, juce::Justification::centredLeft);
    makerLink.setBounds (panelLayout::makerLink);
    makerLink.setTooltip (panelLayout::makerWebSite);

    placeButton (aboutButton, panelLayout::about);
    aboutButton.getProperties().set ("link", true);
    aboutButton.onClick = [this] { showAboutOverlay(); };

    placeButton (settingsButton, panelLayout::settings);
    settingsButton.onClick = [this] { showSettingsMenu(); };

    placeButton (shuffleButton, panelLayout::shuffle);
    shuffleButton.onClick = [this] { shufflePalette(); };
}

// Builds one slider with its three labels and ties it to a parameter in both directions: callbacks
// carry edits to the processor, and the stored record lets the refresh carry values back.
// parameterId must name an existing parameter, because its range and default are read straight
// away.
void JangleboltPanel::addNamedSlider (const juce::String& parameterId,
                                      const juce::String& name,
                                      int x,
                                      int y,
                                      int width,
                                      const juce::String& rangeText,
                                      const juce::String& tooltip)
{
    // The record lives on the heap so that its address stays the same when the vector grows; the
    // onValueChange callback below keeps a reference to the slider inside it.
    auto record = std::make_unique<NamedSlider>();
    record->parameterId = parameterId;
    auto& slider = record->slider;

    slider.setName (parameterId);
    slider.setTitle (name);
    slider.setDescription (tooltip);
    slider.setSliderStyle (juce::Slider::LinearHorizontal);
    slider.setTextBoxStyle (juce::Slider::TextBoxAbove, false, 90, 24);

    auto* parameter = processor.getParameterById (parameterId);
    jassert (parameter != nullptr);
    const auto& range = parameter->getNormalisableRange();
    // The slider works in the parameter's own units with the same start, end, step and skew, so
    // its values pass to and from the processor without conversion.
    slider.setNormalisableRange ({ range.start, range.end, range.interval, range.skew, false });
    // getDefaultValue is normalised and has to be converted first: on a linear range of 0 to 100,
    // a default of 0.5 makes a double-click return to 50.
    slider.setDoubleClickReturnValue (true, range.convertFrom0to1 (parameter->getDefaultValue()));
    slider.setValue (processor.getParameterValue (parameterId), juce::dontSendNotification);

    slider.setTooltip (tooltip);
    slider.setMouseDragSensitivity (sliderDragDistance);
    slider.setScrollWheelEnabled (true);

    slider.textFromValueFunction = [parameterId] (double value) { return formatParameterText (parameterId, value); };
    slider.valueFromTextFunction = [parameterId] (const juce::String& text)
    { return parseParameterText (parameterId, text); };
    // setValue filled the value box before the text functions were installed, so the text is made
    // again with them.
    slider.updateText();

    slider.onValueChange = [this, parameterId, &slider]
    {
        // Only the value sent to the processor is limited; the slider itself may stand past the
        // limit while it is dragged. Once it is released, the refresh sees that the two differ and
        // moves the slider back to the stored value.
        const auto value = clampAgainstOtherTriggerEdge (parameterId, (float)slider.getValue());
        processor.setParameterValue (parameterId, value);
    };
    // Start and end must stay paired, so that the value changes sent between them belong to a
    // single gesture.
    slider.onDragStart = [this, parameterId] { processor.beginParameterGesture (parameterId); };
    slider.onDragEnd = [this, parameterId] { processor.endParameterGesture (parameterId); };
    // A run of key steps is one edit and one host gesture, like a drag.
    slider.keySteps.onStart = [this, parameterId] { processor.beginParameterGesture (parameterId); };
    slider.keySteps.onEnd = [this, parameterId] { processor.endParameterGesture (parameterId); };
    slider.keyStepScale = keyStepScaleFor (parameterId);
    slider.onEntryOpened = [this] (juce::TextEditor& entry, bool)
    {
        // Read when the entry opens, not when the slider is built: the constructor chooses the
        // convention only after the sliders exist, and it can be changed later.
        if (hostKeyboardConvention)
            hostKeyboard.takeFor (entry);
    };
    // A double-click away from the thumb first moves it there: the reset
    // takes that step with it, so one Undo goes back to before the click.
    slider.onPress = [this] (const juce::MouseEvent& e) { doubleClickEdit.pressed (e); };
    slider.onDoubleClick = [this] (const juce::MouseEvent& e) { doubleClickEdit.doubleClicked (e); };

    slider.setBounds (x, y + 4, width, 58);
    record->nameLabel.setText (name, juce::dontSendNotification);
    record->nameLabel.setFont (editorFont (18.0f, true));
    // Ends 94 pixels before the slider's right edge, so a width of 300 gives a label of 206. The
    // lower limit matters for the trigger boxes, whose width of 0 would otherwise give -94.
    record->nameLabel.setBounds (x, y, juce::jmax (0, width - 94), 28);

    // "Left  Right": the first run of two spaces separates the captions.
    const auto split = rangeText.indexOf ("  ");
    // With "Dark  Bright" the split is at 4: the left caption is "Dark", and the right one is "
    // Bright" with its spaces trimmed. Without a double space the whole text becomes the left
    // caption and the right one stays empty.
    const auto leftText = (split < 0 ? rangeText : rangeText.substring (0, split)).trim();
    const auto rightText = split < 0 ? juce::String() : rangeText.substring (split).trim();

    record->leftRangeLabel.setText (leftText, juce::dontSendNotification);
    record->leftRangeLabel.setFont (editorFont (12.0f));
    record->leftRangeLabel.setJustificationType (juce::Justification::centredLeft);
    record->leftRangeLabel.setBounds (x, y + 64, width / 2, 19);

    record->rightRangeLabel.setText (rightText, juce::dontSendNotification);
    record->rightRangeLabel.setFont (editorFont (12.0f));
    record->rightRangeLabel.setJustificationType (juce::Justification::centredRight);
    // Taking the rest of the width, not half of it, keeps an odd width whole: 301 is divided into
    // 150 and 151.
    record->rightRangeLabel.setBounds (x + width / 2, y + 64, width - width / 2, 19);

    // The name label covers y to y + 28, overlapping the slider that begins at y + 4, and it is
    // added later and so lies on top. If it took mouse clicks, presses there would not reach the
    // slider.
    for (auto* label : { &record->nameLabel, &record->leftRangeLabel, &record->rightRangeLabel })
        label->setInterceptsMouseClicks (false, false);

    addAndMakeVisible (slider);
    addAndMakeVisible (record->nameLabel);
    addAndMakeVisible (record->leftRangeLabel);
    addAndMakeVisible (record->rightRangeLabel);
    namedSliders.push_back (std::move (record));
}

// The record stays owned by the panel. An ID without a slider, such as that of a parameter shown
// as a button, gives null.
JangleboltPanel::NamedSlider* JangleboltPanel::findNamedSlider (const juce::String& parameterId) const
{
    for (const auto& record : namedSliders)
        if (record->parameterId == parameterId)
            return record.get();
    return nullptr;
}

// Limits the edge being moved against the other edge as the processor holds it now, and leaves
// that other edge alone. With a ratio of 2 and the high edge at 1000, for example, the low edge
// would stop at 500. Other parameters pass through unchanged.
float JangleboltPanel::clampAgainstOtherTriggerEdge (const juce::String& parameterId, float value) const
{
    // Edits made here never invert the band; automation and presets may.
    if (parameterId == "triggerLow")
        return juce::jmin (value, processor.getParameterValue ("triggerHigh") / panelLayout::minimumTriggerRatio);
    if (parameterId == "triggerHigh")
        return juce::jmax (value, processor.getParameterValue ("triggerLow") * panelLayout::minimumTriggerRatio);
    return value;
}

void JangleboltPanel::toggleParameter (const juce::String& parameterId)
{
    processor.setParameterValue (parameterId, processor.getParameterValue (parameterId) > 0.5f ? 0.0f : 1.0f);
    refreshFromProcessor();
}

// These settings are not parameters, so the host would not otherwise learn that the state it saves
// has changed.
void JangleboltPanel::notifyHostOfSettingChange()
{
    processor.updateHostDisplay (juce::AudioProcessor::ChangeDetails().withNonParameterStateChanged (true));
}

void JangleboltPanel::toggleSetting (std::atomic<bool>& setting)
{
    // Stored before the host is told, so that a host reading the state in response finds the new
    // value.
    setting.exchange (!setting.load());
    notifyHostOfSettingChange();
    refreshFromProcessor();
}

//==============================================================================
void JangleboltPanel::applyPaletteIndex (int index)
{
    // Keeps the index really in use after clamping, so with six palettes 7 becomes 5.
    // refreshFromProcessor compares the processor's choice with it to decide whether to apply a
    // palette.
    appliedPalette = juce::jlimit (0, numPalettes - 1, index);
    palette = paletteForIndex (appliedPalette);
    flatLook.applyPalette (palette);
    makerLink.setColour (juce::HyperlinkButton::textColourId, palette.ink);
    // Must follow applyPalette, as the ring's colour is read from the look that was just updated.
    focusRing.setColour (flatLook.getFocusRingColour());

    for (auto& record : namedSliders)
    {
        record->nameLabel.setColour (juce::Label::textColourId, palette.ink);
        record->leftRangeLabel.setColour (juce::Label::textColourId, palette.ink.withAlpha (0.65f));
        record->rightRangeLabel.setColour (juce::Label::textColourId, palette.ink.withAlpha (0.65f));
    }

    // The overlay may not have been created yet.
    if (aboutOverlay != nullptr)
        aboutOverlay->setPalette (palette);

    // Tells the child controls to fetch their colours again from the shared look.
    sendLookAndFeelChange();
    repaint();
}

//==============================================================================
bool JangleboltPanel::refreshFromProcessor()
{
    // Covers slider values, preset text, material, behavior and palette. The toggles, button texts
    // and enabled states further down do not set it, because those buttons redraw themselves.
    bool changed = false;

    for (auto& record : namedSliders)
    {
        const auto value = processor.getParameterValue (record->parameterId);
        auto& slider = record->slider;

        // Skipped only when the processor's value is unchanged and the slider already shows it.
        // The second test catches a slider that was held or limited earlier: it is tried again on
        // each refresh until it agrees. lastShownValue starts as NaN, so the first refresh never
        // skips.
        if (std::isfinite (record->lastShownValue) && std::abs (value - record->lastShownValue) <= unchangedTolerance &&
            std::abs (value - (float)slider.getValue()) <= unchangedTolerance)
            continue;

        record->lastShownValue = value;

        // Never fight the user's hand: a drag or a typed entry wins until it ends.
        // The slider's own drag state covers a press that the desktop's mouse
        // source does not report (events delivered straight to the slider).
        const bool heldByMouse = slider.isMouseButtonDown() || slider.getThumbBeingDragged() >= 0;
        // Without dontSendNotification, onValueChange would send the value back to the processor
        // as if the user had made an edit.
        if (!heldByMouse && !isValueBoxBeingEdited (slider))
            slider.setValue (value, juce::dontSendNotification);

        // The panel draws these values itself, and whoever asked for this
        // refresh (an undo, A/B, a preset, the host) may not repaint it.
        if (record->parameterId.startsWith ("trigger"))
            repaint (panelLayout::triggerAndMeterRow);
        else if (record->parameterId == "contact")
            repaint (panelLayout::contactDisplayArea);

        changed = true;
    }

    auto presetText = processor.getPresetName();
    if (processor.isPresetModified())
        presetText << " *";
    // Compared without the "  v" that is added for the button, so an edited preset "Paper Cone" is
    // remembered as "Paper Cone *" and shown as "Paper Cone *  v".
    if (presetText != shownPresetText)
    {
        shownPresetText = presetText;
        presetNameButton.setButtonText (presetText + "  v");
        changed = true;
    }

    const auto material = (int)processor.getParameterValue ("material");
    // shownMaterial starts at -1, which matches no button, so the first refresh always sets the
    // whole group.
    if (material != shownMaterial)
    {
        shownMaterial = material;
        for (size_t i = 0; i < materialButtons.size(); ++i)
            materialButtons[i].setToggleState ((int)i == material, juce::dontSendNotification);
        changed = true;
    }

    const auto behavior = (int)processor.getParameterValue ("behavior");
    if (behavior != shownBehavior)
    {
        shownBehavior = behavior;
        for (size_t j = 0; j < behaviorButtons.size(); ++j)
            behaviorButtons[j].setToggleState ((int)j == behavior, juce::dontSendNotification);
        changed = true;
    }

    autoGainButton.setToggleState (processor.getParameterValue ("autoGain") > 0.5f, juce::dontSendNotification);
    if (autoGainButton.getToggleState())
    {
        const auto correction = processor.autoGainDb.load();
        // A negative number brings its own minus sign, so only zero and above need the plus: 1.2
        // gives "Auto Gain +1.2 dB" and -3.4 gives "Auto Gain -3.4 dB".
        autoGainButton.setButtonText ("Auto Gain " + juce::String (correction >= 0.0f ? "+" : "") +
                                      withDecimals (correction, 1) + " dB");
    }
    else
    {
        autoGainButton.setButtonText ("Auto Gain");
    }

    // The button is lit while the effect is on, the reverse of the parameter behind it: bypass at
    // 0 shows a lit "ON", bypass at 1 an unlit "BYPASSED".
    const bool effectOn = processor.getParameterValue ("bypass") < 0.5f;
    bypassButton.setToggleState (effectOn, juce::dontSendNotification);
    bypassButton.setButtonText (effectOn ? "ON" : "BYPASSED");

    undoButton.setEnabled (processor.canUndo());
    redoButton.setEnabled (processor.canRedo());

    const auto slot = processor.getActiveABSlot();
    slotAButton.setToggleState (slot == 0, juce::dontSendNotification);
    slotBButton.setToggleState (slot == 1, juce::dontSendNotification);
    // Names the direction of the copy, from the active slot to the other.
    copySlotButton.setButtonText (slot == 0 ? "A > B" : "B > A");

    lockMixButton.setToggleState (processor.mixLocked.load(), juce::dontSendNotification);
    lockOutputButton.setToggleState (processor.outputLocked.load(), juce::dontSendNotification);
    listenButton.setToggleState (processor.listenActive.load(), juce::dontSendNotification);
    peakButton.setToggleState (processor.outputClipped.load(), juce::dontSendNotification);

    const auto wantedPalette = processor.palette.load();
    // A palette written to the processor from elsewhere reaches the panel here, at the next
    // refresh at the latest.
    if (wantedPalette != appliedPalette)
    {
        applyPaletteIndex (wantedPalette);
        changed = true;
    }

    return changed;
}

void JangleboltPanel::timerCallback()
{
    // Runs on every tick, silent or not, since parameters can change without sound. Only the
    // repainting below depends on activity.
    const bool changed = refreshFromProcessor();
    const auto contact = processor.contactLevel.load();
    const auto trigger = processor.triggerLevel.load();

    // The tick after the last active one is active too, so the display is
    // drawn once more after the sound has died away; after that nothing.
    if (changed || contact > activityThreshold || previousContactLevel > activityThreshold ||
        trigger > activityThreshold || previousTriggerLevel > activityThreshold)
    {
        // Reduced motion freezes the phase but not the repaints, so the levels and meters still
        // move.
        if (!processor.reducedMotion.load())
            animationPhase += animationStep;

        repaint (panelLayout::contactDisplayArea);
        repaint (panelLayout::titleRegion);
        repaint (panelLayout::triggerAndMeterRow);
    }

    // Stored only after the test above has used the old values; storing them earlier would lose
    // the final redraw.
    previousTriggerLevel = trigger;
    previousContactLevel = contact;

    // Counts idle ticks too, so the readouts still settle on the quiet level after the repaints
    // have stopped. Eight ticks take about 0.27 seconds.
    if (++readoutTicks >= readoutTickInterval)
    {
        readoutTicks = 0;
        updateReadouts();
    }
}

//==============================================================================
bool JangleboltPanel::keyPressed (const juce::KeyPress& key)
{
    // Tab is the framework's to move the focus; the ring shows where it went.
    if (key.getKeyCode() == juce::KeyPress::tabKey)
    {
        focusRing.keyboardMovedFocus();
        return false;
    }

    if (key == juce::KeyPress::escapeKey)
    {
        // Escape ends listening and hides the About card together, and counts as used even when
        // neither was active.
        processor.listenActive.exchange (false);
        if (aboutOverlay != nullptr)
            aboutOverlay->setVisible (false);
        refreshFromProcessor();
        repaint (panelLayout::triggerAndMeterRow);
        return true;
    }

    // Windows reports the letter key as 'Z' whatever the case; X11 reports
    // Ctrl+Z as 'z' and Ctrl+Shift+Z as 'Z'. Both mean the Z key.
    const bool zKey = juce::CharacterFunctions::toUpperCase ((juce::juce_wchar)key.getKeyCode()) == 'Z';
    // isCommandDown means Cmd on macOS and Ctrl elsewhere, and Shift selects redo. The key counts
    // as used even when there is nothing to undo.
    if (zKey && key.getModifiers().isCommandDown())
    {
        undoAndAnnounce (key.getModifiers().isShiftDown());
        return true;
    }

    return false;
}

void JangleboltPanel::focusGained (FocusChangeType)
{
    focusKeeper.focusChanged();
}

void JangleboltPanel::focusLost (FocusChangeType)
{
    focusKeeper.focusChanged();
}

// Focus moving between child controls arrives here and not in focusGained or focusLost, which
// report only the panel's own focus; all three are needed for focusKeeper to follow each move.
void JangleboltPanel::focusOfChildComponentChanged (FocusChangeType)
{
    focusKeeper.focusChanged();
}

void JangleboltPanel::useHostKeyboardConvention (bool inHostWindow)
{
    hostKeyboardConvention = inHostWindow;
    // Removed first in either case, so the function can be called again to switch the convention
    // back; removing a listener that was never added does nothing.
    removeMouseListener (&hostKeyboard);
    if (inHostWindow)
        addMouseListener (&hostKeyboard, true);

    // The display never takes the keyboard on a press: the panel drags it.
    for (auto* control : getReadingOrder())
        if (control != nullptr && control != &contactDisplay)
            control->setMouseClickGrabsKeyboardFocus (! inHostWindow);

    // The empty function clears a callback left by an earlier call, so outside a host nothing is
    // handed back when an entry closes.
    for (auto& record : namedSliders)
        record->slider.onPointerEntryClosed = inHostWindow ? std::function<void()> ([this] { hostKeyboard.giveBackToHost (*this); })
                                                           : std::function<void()>();
}

// A label has a text editor only while it is being edited, so the first one found is the open
// entry. The label owns it and deletes it when the entry closes, so the pointer must not be kept.
juce::TextEditor* JangleboltPanel::findOpenEntry() const
{
    for (const auto& record : namedSliders)
        if (auto* box = record->slider.getValueBox())
            if (auto* entry = box->getCurrentTextEditor())
                return entry;
    return nullptr;
}

//==============================================================================
PanelPaintValues JangleboltPanel::readPaintValues() const
{
    // Each value is loaded once, so a single paint works with the same numbers throughout even if
    // the processor updates them meanwhile. The loads are separate, so two values may come from
    // slightly different moments.
    PanelPaintValues values;
    values.contactLevel = processor.contactLevel.load();
    values.reducedMotion = processor.reducedMotion.load();
    for (size_t i = 0; i < values.surfaceHistory.size(); ++i)
        values.surfaceHistory[i] = processor.surfaceHistory[i].load();
    values.objectPosition = processor.objectPosition.load();
    values.listenActive = processor.listenActive.load();
    values.outputClipped = processor.outputClipped.load();
    for (size_t k = 0; k < 2; ++k)
    {
        values.inputPeak[k] = processor.inputPeak[k].load();
        values.outputPeak[k] = processor.outputPeak[k].load();
    }
    values.contact = processor.getParameterValue ("contact");
    values.triggerLow = processor.getParameterValue ("triggerLow");
    values.triggerHigh = processor.getParameterValue ("triggerHigh");
    values.animationPhase = animationPhase;
    return values;
}

void JangleboltPanel::paint (juce::Graphics& g)
{
    paintPanel (g, textTiles, palette, readPaintValues());
}
