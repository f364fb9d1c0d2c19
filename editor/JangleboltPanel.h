#pragma once

#include "editor/AboutOverlay.h"
#include "editor/DoubleClickEdit.h"
#include "editor/FlatLook.h"
#include "editor/FocusKeeper.h"
#include "editor/HostKeyboard.h"
#include "editor/FocusRing.h"
#include "editor/ListenButton.h"
#include "editor/Palette.h"
#include "editor/PanelLayout.h"
#include "editor/PanelButton.h"
#include "editor/PanelPainting.h"
#include "editor/PanelReadouts.h"
#include "editor/ResettableSlider.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>
#include <vector>

class JangleboltProcessor;

/** The whole user interface at its fixed 1200 x 840 logical size: every
    control, placed once, editing through the processor's undoable sound-state
    operations, and a 30 Hz timer that pulls everything it shows back. */
class JangleboltPanel final : public juce::Component, private juce::Timer
{
public:
    JangleboltPanel (JangleboltProcessor& processorToEdit, const juce::File& presetsFolder);
    ~JangleboltPanel() override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void focusGained (FocusChangeType) override;
    void focusLost (FocusChangeType) override;
    void focusOfChildComponentChanged (FocusChangeType) override;
    std::unique_ptr<juce::ComponentTraverser> createKeyboardFocusTraverser() override;
    std::unique_ptr<juce::ComponentTraverser> createFocusTraverser() override;

    /** Every control and readout in reading order: header left to right,
        contact display, materials, behaviors, the sliders row by row with
        the switches above the second row, trigger range, Listen, meters,
        footer. Tab follows it; a screen reader lists it. */
    std::vector<juce::Component*> getReadingOrder() const;

    /** Draws the focus ring round the control with this title, as after Tab,
        for pictures; false when no control has it. */
    bool showFocusRingFor (const juce::String& title);

    /** Brings every control up to date with the processor. True when something
        the panel's own painting shows changed. */
    bool refreshFromProcessor();

    /** Shows palette `index` (clamped to 0..5) on the panel and all its controls. */
    void applyPaletteIndex (int index);

    /** One slider record per named parameter slider, in creation order. */
    struct NamedSlider
    {
        ResettableSlider slider;
        juce::Label nameLabel;
        juce::Label leftRangeLabel;
        juce::Label rightRangeLabel;
        juce::String parameterId;
        float lastShownValue = std::numeric_limits<float>::quiet_NaN();
    };

    // Reached by tests and the snapshot tool.
    NamedSlider* findNamedSlider (const juce::String& parameterId) const;
    const Palette& getPalette() const noexcept { return palette; }
    int getAppliedPalette() const noexcept { return appliedPalette; }
    float getAnimationPhase() const noexcept { return animationPhase; }
    const juce::File& getUserPresetsFolder() const noexcept { return userPresetsFolder; }
    void runRefreshTick() { timerCallback(); }
    AboutOverlay* getAboutOverlay() const noexcept { return aboutOverlay.get(); }
    const FocusRing& getFocusRing() const noexcept { return focusRing; }
    /** The panel control holding `component` (itself, or a slider for its value box). */
    juce::Component* findControlHolding (juce::Component* component) const;
    /** Inside a host's window (a plug-in, not the standalone program) the
        host keeps the keyboard: a press on a control does not take it, a
        value box takes it while it is open, and a press on the panel's
        background gives it to the panel. Set from the processor's format at
        construction. */
    void useHostKeyboardConvention (bool inHostWindow);
    bool usesHostKeyboardConvention() const noexcept { return hostKeyboardConvention; }

    /** A key the host passed on to the editor instead of the system sending
        it to the editor's window. While the editor holds the keyboard it goes
        where a key from the system would. Otherwise Tab and Shift+Tab take
        the keyboard to the next control, any key goes to the control the
        user was last moving through the panel with by keys (which takes the
        keyboard back), Ctrl+Z and Ctrl+Shift+Z undo and redo, and every
        other key is left to the host. Returns whether the editor used it. */
    bool keyPassedByHost (const juce::KeyPress& key);
    /** A key the host passed on was released. */
    bool keyReleasedInHost();

    /** The text editor of the value box being typed into, or null. */
    juce::TextEditor* findOpenEntry() const;
    /** Brings the screen readers' readouts up to date now (the timer does it a few times a second). */
    void updateReadouts();

    /** The preset menu as it opens now; `listedFiles` receives the user files
        behind the IDs from 1000, in menu order. */
    juce::PopupMenu createPresetMenu (juce::Array<juce::File>& listedFiles);
    /** What choosing `itemId` in a preset menu that listed `listedFiles` does. */
    void handlePresetMenuResult (int itemId, const juce::Array<juce::File>& listedFiles);
    juce::PopupMenu createSettingsMenu();
    void handleSettingsMenuResult (int itemId);
    /** What the Save (or Load) dialog's answer does; an empty file is a cancel. */
    void handlePresetDialogResult (const juce::File& chosenFile, bool saving);
    void stepFactoryPreset (int direction);
    void shufflePalette();
    void showAboutOverlay();

    /** Shows a failure's message to the user. Replaceable so tests can read
        what would have been shown without a desktop. */
    std::function<void (const juce::String& message)> showWarning;
    /** Asks whether an existing preset file may be replaced and answers
        through the callback; replaceable for the same reason. */
    std::function<void (const juce::File& existing, std::function<void (bool replace)> answer)> askToReplace;
    /** Tells a screen reader what an action did ("Loaded Paper Cone", "B",
        "Undo: Mix"); replaceable so tests can read it. */
    std::function<void (const juce::String& message)> announce;

private:
    void timerCallback() override;

    void placeButton (juce::Button&, const panelLayout::ButtonSpec&);
    void addNamedSlider (const juce::String& parameterId,
                         const juce::String& name,
                         int x,
                         int y,
                         int width,
                         const juce::String& rangeText,
                         const juce::String& tooltip);
    void setUpHeaderButtons();
    void setUpChoiceButtons();
    void setUpSwitches();
    void setUpFooter();

    void dragTriggerHandle (float pointerX);
    void finishPointerDrags();
    void showResultAlert (const juce::Result&);
    void finishPresetDialog (const juce::File& file, bool saving);

    PanelPaintValues readPaintValues() const;
    float clampAgainstOtherTriggerEdge (const juce::String& parameterId, float value) const;
    void toggleParameter (const juce::String& parameterId);
    void toggleSetting (std::atomic<bool>& setting);
    void notifyHostOfSettingChange();

    void showPresetMenu();
    void openPresetDialog (bool saving);
    void showSettingsMenu();
    void undoAndAnnounce (bool redo);
    juce::Component* controlLastReachedByKeys() const;
    void announcePresetLoaded();
    void setUpAccessibility();

    JangleboltProcessor& processor;
    juce::File userPresetsFolder;
    FlatLook flatLook;
    Palette palette;
    TextTiles textTiles;
    DoubleClickEdit doubleClickEdit{ processor };
    juce::TooltipWindow tooltipWindow;
    std::vector<std::unique_ptr<NamedSlider>> namedSliders;

    PanelButton previousPresetButton, nextPresetButton, presetNameButton, saveButton, loadButton, undoButton,
        redoButton, slotAButton, slotBButton, copySlotButton, bypassButton;
    std::array<PanelButton, 4> materialButtons;
    std::array<PanelButton, 3> behaviorButtons;
    PanelButton autoGainButton, lockMixButton, lockOutputButton, shuffleButton, settingsButton, aboutButton,
        peakButton;
    ListenButton listenButton;
    juce::HyperlinkButton makerLink;

    // For the keyboard and screen readers: what the panel only paints, in words.
    ContactDisplayControl contactDisplay;
    PanelReadout inputLevelReadout, outputLevelReadout;
    FocusRing focusRing;
    FocusKeeper focusKeeper{ *this, [this] { return findOpenEntry(); } };
    HostKeyboard hostKeyboard;
    bool hostKeyboardConvention = false;
    int readoutTicks = 0;

    std::unique_ptr<AboutOverlay> aboutOverlay;
    std::unique_ptr<juce::FileChooser> presetChooser;

    int appliedPalette = -1;
    int activeTriggerHandle = -1;
    bool draggingContact = false;
    float dragStartValue = 0.0f;
    float dragStartY = 0.0f;
    float animationPhase = 0.0f;
    float previousContactLevel = 0.0f;
    float previousTriggerLevel = 0.0f;
    juce::String shownPresetText;
    int shownMaterial = -1;
    int shownBehavior = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (JangleboltPanel)
};
