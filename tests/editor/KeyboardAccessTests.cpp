// The editor without a mouse or without sight: what a screen reader reads
// for every control, the Tab order, keyboard edits through real key events
// (each run of keys one undo step and one host gesture), the focus ring and
// what actions announce.

#include "EditorTestSupport.h"

#include "editor/KeyboardSteps.h"
#include "editor/PassedKeys.h"
#include "XFocusProbe.h"

#include <cmath>

// WindowManagerAtoms.cpp: the X11 headers' macros stay out of this file.
void makeWindowManagerAtoms();

// The framework's own step of its message loop; these tests may not run a
// modal loop, yet a text box answers Enter and Escape through messages.
namespace juce
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

using namespace editortest;

namespace
{
juce::String roleName (juce::AccessibilityRole role)
{
    switch (role)
    {
        case juce::AccessibilityRole::button: return "button";
        case juce::AccessibilityRole::toggleButton: return "toggle button";
        case juce::AccessibilityRole::radioButton: return "radio button";
        case juce::AccessibilityRole::slider: return "slider";
        case juce::AccessibilityRole::staticText: return "text";
        case juce::AccessibilityRole::hyperlink: return "link";
        default: return "role " + juce::String ((int) role);
    }
}

/** One row as a screen reader reads it: "Mix, slider, 35%". */
struct ReadRow
{
    juce::String title, role, value, state;

    juce::String spoken() const
    {
        juce::StringArray parts { title, role };
        if (state.isNotEmpty())
            parts.add (state);
        if (value.isNotEmpty())
            parts.add (value);
        return parts.joinIntoString (", ");
    }
};

std::vector<ReadRow> readAloud (JangleboltPanel& panel)
{
    std::vector<ReadRow> rows;
    auto traverser = panel.createFocusTraverser();
    for (auto* component : traverser->getAllComponents (&panel))
    {
        auto* handler = component->getAccessibilityHandler();
        if (handler == nullptr)
        {
            rows.push_back ({ component->getName(), "no handler", {}, {} });
            continue;
        }
        ReadRow row { handler->getTitle(), roleName (handler->getRole()), {}, {} };
        if (auto* value = handler->getValueInterface())
            row.value = value->getCurrentValueAsString();
        const auto state = handler->getCurrentState();
        if (state.isCheckable())
            row.state = state.isChecked() ? "checked" : "not checked";
        if (! component->isEnabled())
            row.state = "unavailable";
        rows.push_back (row);
    }
    return rows;
}

/** The editor in a real window, so that the keyboard focus and key events
    travel as they do for a user. */
struct WindowedEditor : OpenEditor
{
    WindowedEditor()
    {
        makeWindowManagerAtoms();
        editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar | juce::ComponentPeer::windowAppearsOnTaskbar);
        editor->setVisible (true);
        panel().grabKeyboardFocus();
    }

    ~WindowedEditor() { editor->removeFromDesktop(); }

    /** A key as the window receives it: pressed, then released. */
    void press (const juce::KeyPress& key, bool release = true)
    {
        auto* peer = editor->getPeer();
        ASSERT_NE (peer, nullptr);
        peer->handleKeyPress (key);
        if (release)
            peer->handleKeyUpOrDown (false);
    }

    void tab (bool backwards = false)
    {
        press (juce::KeyPress (juce::KeyPress::tabKey, backwards ? juce::ModifierKeys::shiftModifier : juce::ModifierKeys(), 0));
    }

    /** A left click at a point of the panel, through the window. */
    void clickAt (juce::Point<float> position)
    {
        auto* peer = editor->getPeer();
        ASSERT_NE (peer, nullptr);
        const auto now = juce::Time::currentTimeMillis();
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position, {}, 0.0f, 0.0f, now);
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position,
                                juce::ModifierKeys::leftButtonModifier, 1.0f, 0.0f, now + 1);
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position, {}, 0.0f, 0.0f, now + 2);
    }

    /** Delivers the messages waiting now, as the program's loop would. */
    static void deliverMessages()
    {
        for (int i = 0; i < 100 && juce::dispatchNextMessageOnSystemQueue (true); ++i)
        {
        }
    }

    juce::String focusedTitle()
    {
        auto* focused = juce::Component::getCurrentlyFocusedComponent();
        auto* control = focused != nullptr ? panel().findControlHolding (focused) : nullptr;
        return control != nullptr ? control->getTitle() : juce::String ("(none)");
    }

    void focusControl (const juce::String& title)
    {
        for (auto* component : panel().getReadingOrder())
            if (component != nullptr && component->getTitle() == title)
                component->grabKeyboardFocus();
        ASSERT_EQ (focusedTitle(), title);
    }
};

struct GestureCounter final : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++begun; }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override { ++ended; }
    int begun = 0, ended = 0;
};

int undoSteps (JangleboltProcessor& processor)
{
    int steps = 0;
    const auto mark = processor.captureSnapshot();
    while (processor.canUndo() && steps < 100)
    {
        processor.undo();
        ++steps;
    }
    for (int i = 0; i < steps; ++i)
        processor.redo();
    EXPECT_EQ (processor.captureSnapshot().values, mark.values);
    return steps;
}
} // namespace

// The framework makes accessibility handlers only for components in a
// window, so these tests open one (on the test run's virtual display).
TEST (ScreenReader, ReadsEveryControlWithThePanelsWords)
{
    WindowedEditor open;
    auto& panel = open.panel();
    panel.updateReadouts();

    // In reading order, as a screen reader lists the panel.
    const std::vector<juce::String> expected {
        "<, button",
        ">, button",
        "Loose Bridge, button, unchanged",
        "Save, button",
        "Load, button",
        "Undo, button, unavailable",
        "Redo, button, unavailable",
        "A, radio button, checked, On",
        "B, radio button, not checked, Off",
        "Copy A to B, button",
        "ON, toggle button, checked, On",
        "Contact display, slider, 64%, READY",
        "Wire, radio button, checked, On",
        "Sheet Metal, radio button, not checked, Off",
        "Wood, radio button, not checked, Off",
        "Paper, radio button, not checked, Off",
        "Buzz, radio button, checked, On",
        "Rattle, radio button, not checked, Off",
        "Scrape, radio button, not checked, Off",
        "Contact, slider, 64%",
        "Tightness, slider, 57%",
        "Weight, slider, 36%",
        "Decay, slider, 420 ms",
        "Lock Mix, toggle button, not checked, Off",
        "Auto Gain, toggle button, checked, +0.0 dB",
        "Lock Output, toggle button, checked, On",
        "Sensitivity, slider, 0.0 dB",
        "Tone, slider, 48%",
        "Mix, slider, 35%",
        "Output, slider, 0.0 dB",
        "Low, slider, 80 Hz",
        "High, slider, 12.00 kHz",
        "Listen, button",
        "Input level, text, below -60 dB",
        "Output level, text, below -60 dB",
        "PEAK, toggle button, not checked, no clipping",
        "PELLMOOR WORKS, link",
        "about, button",
        "Settings, button",
        "Shuffle Colors, button",
    };

    const auto rows = readAloud (panel);
    juce::StringArray spoken;
    for (const auto& row : rows)
        spoken.add (row.spoken());
    EXPECT_EQ (spoken, juce::StringArray (expected.data(), (int) expected.size())) << spoken.joinIntoString ("\n");

    // Groups say how many choices they hold; sliders their purpose.
    EXPECT_EQ (control (panel, "Paper").getDescription(), "Material, 4 of 4");
    EXPECT_EQ (control (panel, "Scrape").getDescription(), "Behavior, 3 of 3");
    EXPECT_TRUE (panel.findNamedSlider ("mix")->slider.getDescription().startsWith ("Blend the original"));
}

TEST (ScreenReader, ValuesFollowTheSoundAndTheDisplay)
{
    WindowedEditor open;
    auto& panel = open.panel();
    auto& processor = open.processor;

    processor.selectABSlot (1);
    processor.setParameterValue ("material", 3.0f);
    processor.setParameterValue ("bypass", 1.0f);
    processor.setParameterValue ("mix", 0.5f);
    processor.outputClipped.store (true);
    processor.outputPeak[0].store (0.5f);
    processor.outputPeak[1].store (0.25f);
    processor.contactLevel.store (0.5f);
    panel.refreshFromProcessor();
    panel.updateReadouts();

    std::map<juce::String, juce::String> spoken;
    for (const auto& row : readAloud (panel))
        spoken[row.title] = row.spoken();

    EXPECT_EQ (spoken["Paper"], "Paper, radio button, checked, On");
    EXPECT_EQ (spoken["Wire"], "Wire, radio button, not checked, Off");
    EXPECT_EQ (spoken["BYPASSED"], "BYPASSED, toggle button, not checked, Off");
    EXPECT_EQ (spoken["Mix"], "Mix, slider, 50%");
    EXPECT_EQ (spoken["B"], "B, radio button, checked, On");
    EXPECT_EQ (spoken["Copy B to A"], "Copy B to A, button");
    EXPECT_EQ (spoken["Loose Bridge"], "Loose Bridge, button, changed");
    EXPECT_EQ (spoken["PEAK"], "PEAK, toggle button, checked, clipped");
    EXPECT_EQ (spoken["Output level"], "Output level, text, left -6.0 dB, right -12.0 dB");
    EXPECT_EQ (spoken["Contact display"], "Contact display, slider, 64%, CONTACT");
}

TEST (ScreenReader, TogglingALitButtonDoesWhatAClickDoes)
{
    WindowedEditor open;
    auto& panel = open.panel();
    auto& processor = open.processor;

    const auto toggle = [&] (const juce::String& title) {
        auto* handler = control (panel, title).getAccessibilityHandler();
        ASSERT_NE (handler, nullptr);
        ASSERT_TRUE (handler->getActions().invoke (juce::AccessibilityActionType::toggle));
    };

    // A lit choice stays lit: its state follows the parameter, as for a click.
    toggle ("Wire");
    EXPECT_EQ (processor.getParameterValue ("material"), 0.0f);
    EXPECT_TRUE (control (panel, "Wire").getToggleState());

    toggle ("Wood");
    EXPECT_EQ (processor.getParameterValue ("material"), 2.0f);
    EXPECT_TRUE (control (panel, "Wood").getToggleState());
    EXPECT_FALSE (control (panel, "Wire").getToggleState());

    toggle ("ON");
    EXPECT_EQ (processor.getParameterValue ("bypass"), 1.0f);
    EXPECT_FALSE (control (panel, "ON").getToggleState());

    toggle ("Lock Mix");
    EXPECT_TRUE (processor.mixLocked.load());
}

TEST (Keyboard, TabVisitsEveryControlOnceInReadingOrderAndShiftTabGoesBack)
{
    WindowedEditor open;
    const std::vector<juce::String> order { "<", ">", "Loose Bridge", "Save", "Load", "A", "B", "A > B", "ON",
                                            "Contact display", "Wire", "Sheet Metal", "Wood", "Paper", "Buzz", "Rattle",
                                            "Scrape", "Contact", "Tightness", "Weight", "Decay", "Lock Mix", "Auto Gain",
                                            "Lock Output", "Sensitivity", "Tone", "Mix", "Output", "Low", "High",
                                            "Listen", "PEAK", "PELLMOOR WORKS", "about", "Settings", "Shuffle Colors" };

    // Undo and Redo have nothing to do yet: Tab passes them by.
    juce::StringArray visited;
    for (size_t i = 0; i < order.size(); ++i)
    {
        open.tab();
        visited.add (open.focusedTitle());
    }
    EXPECT_EQ (visited, juce::StringArray (order.data(), (int) order.size())) << visited.joinIntoString (" | ");

    open.tab();
    EXPECT_EQ (open.focusedTitle(), "<") << "Tab after the last control starts again";

    juce::StringArray back;
    for (size_t i = 0; i < order.size(); ++i)
    {
        open.tab (true);
        back.add (open.focusedTitle());
    }
    EXPECT_EQ (back[0], "Shuffle Colors");
    EXPECT_EQ (back[back.size() - 1], "<");

    // Once there is something to undo, Undo takes its place after Load.
    open.processor.setParameterValue ("mix", 0.6f);
    open.panel().refreshFromProcessor();
    open.focusControl ("Load");
    open.tab();
    EXPECT_EQ (open.focusedTitle(), "Undo");
}

TEST (Keyboard, SliderKeysAreOneEditAndOneGestureEach)
{
    WindowedEditor open;
    auto& processor = open.processor;
    GestureCounter gestures;
    processor.addListener (&gestures);
    open.focusControl ("Mix");

    const auto mix = [&] { return processor.getParameterValue ("mix"); };
    const float start = mix();

    struct Step
    {
        juce::KeyPress key;
        float expected;
    };
    const Step steps[] = {
        { juce::KeyPress (juce::KeyPress::rightKey), start + 0.01f },
        { juce::KeyPress (juce::KeyPress::upKey), start + 0.02f },
        { juce::KeyPress (juce::KeyPress::leftKey, juce::ModifierKeys::shiftModifier, 0), start + 0.019f },
        // Page goes to the next tenth, not a tenth further.
        { juce::KeyPress (juce::KeyPress::pageUpKey), 0.4f },
        { juce::KeyPress (juce::KeyPress::pageDownKey), 0.3f },
        { juce::KeyPress (juce::KeyPress::endKey), 1.0f },
        { juce::KeyPress (juce::KeyPress::homeKey), 0.0f },
    };

    const int stepsBefore = undoSteps (processor);
    gestures.begun = gestures.ended = 0;
    for (const auto& step : steps)
    {
        open.press (step.key);
        EXPECT_NEAR (mix(), step.expected, 1.0e-5f) << step.key.getTextDescription();
    }
    EXPECT_EQ (gestures.begun, (int) std::size (steps));
    EXPECT_EQ (gestures.ended, gestures.begun);
    EXPECT_EQ (undoSteps (processor) - stepsBefore, (int) std::size (steps));

    // A key held down repeats without a release in between: one edit.
    processor.setParameterValue ("mix", 0.2f);
    open.panel().refreshFromProcessor();
    const int held = undoSteps (processor);
    gestures.begun = gestures.ended = 0;
    for (int i = 0; i < 6; ++i)
        open.press (juce::KeyPress (juce::KeyPress::rightKey), false);
    open.press (juce::KeyPress (juce::KeyPress::rightKey));
    EXPECT_NEAR (mix(), 0.27f, 1.0e-5f);
    EXPECT_EQ (gestures.begun, 1);
    EXPECT_EQ (gestures.ended, 1);
    EXPECT_EQ (undoSteps (processor) - held, 1);

    // Ctrl+Z still reaches the panel from a focused slider, and is the one step back.
    open.press (juce::KeyPress ('z', juce::ModifierKeys::commandModifier, 0));
    EXPECT_NEAR (mix(), 0.2f, 1.0e-5f);

    processor.removeListener (&gestures);
}

TEST (Keyboard, TypingOpensTheValueBoxAndEscapeLeavesIt)
{
    WindowedEditor open;
    auto& processor = open.processor;
    open.focusControl ("Decay");
    auto& slider = open.panel().findNamedSlider ("decay")->slider;

    // A digit starts the entry with that digit; Enter takes it.
    open.press (juce::KeyPress ('7', {}, '7'));
    auto* box = slider.getValueBox();
    ASSERT_NE (box, nullptr);
    auto* editor = box->getCurrentTextEditor();
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getText(), "7");
    ASSERT_TRUE (editor->hasKeyboardFocus (false)) << open.focusedTitle();
    editor->insertTextAtCaret ("50");
    open.press (juce::KeyPress (juce::KeyPress::returnKey));
    open.deliverMessages();
    EXPECT_NEAR (processor.getParameterValue ("decay"), 750.0f, 0.01f);
    EXPECT_EQ (box->getCurrentTextEditor(), nullptr);
    EXPECT_EQ (open.focusedTitle(), "Decay");

    // Enter opens it with the value shown; Escape leaves it unchanged.
    open.press (juce::KeyPress (juce::KeyPress::returnKey));
    ASSERT_NE (box->getCurrentTextEditor(), nullptr);
    box->getCurrentTextEditor()->setText ("1000", false);
    open.press (juce::KeyPress (juce::KeyPress::escapeKey));
    open.deliverMessages();
    EXPECT_EQ (box->getCurrentTextEditor(), nullptr);
    EXPECT_NEAR (processor.getParameterValue ("decay"), 750.0f, 0.01f);
    EXPECT_EQ (open.focusedTitle(), "Decay");

    // Keys the editor does not use are not taken from the host.
    auto* peer = open.editor->getPeer();
    EXPECT_FALSE (peer->handleKeyPress (juce::KeyPress ('q', {}, 'q')));
    EXPECT_FALSE (peer->handleKeyPress (juce::KeyPress (juce::KeyPress::F5Key)));
}

TEST (Keyboard, ButtonsAndTheContactDisplayWorkFromTheKeyboard)
{
    WindowedEditor open;
    auto& processor = open.processor;

    open.focusControl ("Paper");
    open.press (juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_EQ (processor.getParameterValue ("material"), 3.0f);

    open.focusControl ("Scrape");
    open.press (juce::KeyPress (juce::KeyPress::spaceKey, {}, ' '));
    EXPECT_EQ (processor.getParameterValue ("behavior"), 2.0f);

    open.focusControl ("Contact display");
    const float contact = processor.getParameterValue ("contact");
    open.press (juce::KeyPress (juce::KeyPress::upKey));
    open.press (juce::KeyPress (juce::KeyPress::pageDownKey));
    // Contact is a percentage: the next whole percent, then the next tenth below.
    const auto up = std::floor (contact * 100.0f + 1.0e-3f) / 100.0f + 0.01f;
    EXPECT_NEAR (processor.getParameterValue ("contact"), std::ceil (up * 10.0f - 1.0e-3f) / 10.0f - 0.1f, 1.0e-5f);
}

TEST (FocusRing, ShowsOnlyAfterTheKeyboardMovedTheFocus)
{
    WindowedEditor open;
    auto& panel = open.panel();
    const auto& ring = panel.getFocusRing();

    // A click focuses a slider but draws no ring.
    const auto mixBounds = panel.findNamedSlider ("mix")->slider.getBounds().toFloat();
    open.clickAt (mixBounds.getCentre().withY (mixBounds.getBottom() - 12.0f));
    EXPECT_EQ (open.focusedTitle(), "Mix");
    EXPECT_EQ (ring.getMarkedControl(), nullptr);

    open.tab();
    EXPECT_EQ (ring.getMarkedControl(), &panel.findNamedSlider ("output")->slider);

    // Drawn in the focus colour around the control only.
    const auto picture = open.picture();
    const auto output = panel.findNamedSlider ("output")->slider.getBounds();
    const auto ringColour = paletteForIndex (panel.getAppliedPalette()).accent;
    int onRing = 0;
    for (int x = output.getX(); x < output.getRight(); ++x)
        if (colourDistance (picture.getPixelAt (x, output.getY() - 3), ringColour) < 40)
            ++onRing;
    EXPECT_GT (onRing, output.getWidth() / 2);
    const auto tone = panel.findNamedSlider ("tone")->slider.getBounds();
    for (int x = tone.getX(); x < tone.getRight(); ++x)
        ASSERT_GT (colourDistance (picture.getPixelAt (x, tone.getY() - 3), ringColour), 0) << x;

    // The next press hides it.
    open.clickAt ({ 600.0f, 20.0f });
    EXPECT_EQ (ring.getMarkedControl(), nullptr);
}

TEST (FocusRing, StandsOutAtThreeToOneInEveryPalette)
{
    for (int index = 0; index < numPalettes; ++index)
    {
        FlatLook look;
        const auto palette = paletteForIndex (index);
        look.applyPalette (palette);
        EXPECT_GE (contrastRatio (look.getFocusRingColour(), palette.background), 3.0f) << "palette " << index;
    }
}

TEST (Announcements, SayWhatAnActionDid)
{
    WindowedEditor open;
    auto& panel = open.panel();
    juce::StringArray heard;
    panel.announce = [&] (const juce::String& message) { heard.add (message); };
    const auto press = [&] (const juce::String& title) {
        control (panel, title).getAccessibilityHandler()->getActions().invoke (juce::AccessibilityActionType::press);
    };

    press (">");
    EXPECT_EQ (heard[heard.size() - 1], "Loaded " + open.processor.getPresetName());

    press ("B");
    EXPECT_EQ (heard[heard.size() - 1], "B");
    press ("A");
    EXPECT_EQ (heard[heard.size() - 1], "A");

    open.processor.setParameterValue ("mix", 0.9f);
    panel.refreshFromProcessor();
    press ("Undo");
    EXPECT_EQ (heard[heard.size() - 1], "Undo: Mix");
    press ("Redo");
    EXPECT_EQ (heard[heard.size() - 1], "Redo: Mix");

    panel.keyPressed (juce::KeyPress ('z', juce::ModifierKeys::commandModifier, 0));
    EXPECT_EQ (heard[heard.size() - 1], "Undo: Mix");
}

namespace
{
juce::Point<float> valueBoxCentre (WindowedEditor& open, const juce::String& parameterId)
{
    auto* box = open.panel().findNamedSlider (parameterId)->slider.getValueBox();
    return open.editor->getLocalArea (box, box->getLocalBounds()).getCentre().toFloat();
}

void typeText (WindowedEditor& open, const juce::String& text)
{
    // Each key's messages are delivered before the next, as in a real loop.
    for (auto character : text)
    {
        open.press (juce::KeyPress ((int) character, {}, character));
        open.deliverMessages();
    }
}
} // namespace

// Inside a host on Linux the window manager and the host's toolkit take the
// window's focus for a moment at every click and give it back: the framework
// then hands the keyboard to whatever had it when the window lost it. The
// keys typed after a click must still reach the value box the click opened.
TEST (HostWindowFocus, TypedValueLandsInTheBoxTheClickOpened)
{
    struct Case
    {
        const char* what;
        int clicks;
        bool awayWhileTyping;
    };
    const Case cases[] = { { "one click", 1, false },
                           { "double-click", 2, false },
                           { "the window also leaves between two digits", 1, true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        WindowedEditor open;
        auto& processor = open.processor;
        open.focusControl ("High");
        open.press (juce::KeyPress (juce::KeyPress::rightKey));
        const auto high = processor.getParameterValue ("triggerHigh");
        auto* peer = open.editor->getPeer();

        peer->handleFocusLoss();
        for (int i = 0; i < c.clicks; ++i)
            open.clickAt (valueBoxCentre (open, "tone"));
        peer->handleFocusGain();

        auto* box = open.panel().findNamedSlider ("tone")->slider.getValueBox();
        ASSERT_NE (box->getCurrentTextEditor(), nullptr);
        box->getCurrentTextEditor()->setText ({}, false);
        typeText (open, "6");
        if (c.awayWhileTyping)
        {
            peer->handleFocusLoss();
            open.deliverMessages(); // the box hears of the loss before the window is back
            peer->handleFocusGain();
        }
        typeText (open, "0");
        open.press (juce::KeyPress (juce::KeyPress::returnKey));
        open.deliverMessages();

        EXPECT_NEAR (processor.getParameterValue ("tone"), 0.60f, 1.0e-4f);
        EXPECT_EQ (processor.getParameterValue ("triggerHigh"), high) << "a key reached High";
        EXPECT_EQ (box->getCurrentTextEditor(), nullptr);
    }
}

// A press while the window is away is the user's choice even when it gives
// no control the keyboard: when the window comes back, the keys must not
// return to the control that had them before the press.
TEST (HostWindowFocus, WindowComingBackNeverHandsTheKeysToAnOlderControl)
{
    WindowedEditor open;
    auto& processor = open.processor;
    open.focusControl ("High");
    auto* peer = open.editor->getPeer();

    // A press on the panel's background between the display and the sliders.
    peer->handleFocusLoss();
    open.clickAt ({ 700.0f, 472.0f });
    peer->handleFocusGain();
    const auto high = processor.getParameterValue ("triggerHigh");
    open.press (juce::KeyPress (juce::KeyPress::leftKey));
    EXPECT_EQ (processor.getParameterValue ("triggerHigh"), high);
    EXPECT_EQ (open.focusedTitle(), "(none)");

    // Without a press in between, the window's return keeps the same control.
    open.focusControl ("Mix");
    peer->handleFocusLoss();
    peer->handleFocusGain();
    EXPECT_EQ (open.focusedTitle(), "Mix");
}

// Every key step lands on a value a user would type, in the control's unit,
// from wherever the value stood (a drag or the host may leave it anywhere).
TEST (KeySteps, LandOnRoundValuesInTheControlsUnit)
{
    using Size = KeyStepScale::Size;
    struct Case
    {
        const char* parameterId;
        double from;
        int direction;
        Size size;
        double expected;
    };
    const Case cases[] = {
        { "mix", 0.35f, 1, Size::arrow, 0.36 }, // single precision 0.3499999940
        { "mix", 0.355, 1, Size::arrow, 0.36 },
        { "mix", 0.355, -1, Size::arrow, 0.35 },
        { "mix", 0.355, 1, Size::page, 0.4 },
        { "mix", 0.355, 1, Size::fine, 0.356 },
        { "decay", 420.0, 1, Size::arrow, 430.0 },
        { "decay", 424.6, -1, Size::arrow, 420.0 },
        { "decay", 424.6, 1, Size::page, 500.0 },
        { "output", 0.0, 1, Size::arrow, 0.1 },
        { "output", -0.05, -1, Size::arrow, -0.1 },
        { "sensitivity", 2.37, 1, Size::page, 3.0 },
        { "triggerHigh", 12456.7, 1, Size::arrow, 12500.0 },
        { "triggerHigh", 12456.7, -1, Size::arrow, 11800.0 },
        { "triggerHigh", 12456.7, 1, Size::page, 12500.0 },
        { "triggerHigh", 12500.0, 1, Size::page, 16000.0 },
        { "triggerHigh", 12456.7, -1, Size::page, 10000.0 },
        { "triggerLow", 80.0f, 1, Size::arrow, 85.0 },
        { "triggerLow", 104.342, 1, Size::arrow, 106.0 },
        { "triggerLow", 104.342, -1, Size::arrow, 100.0 },
        { "triggerLow", 1000.0, -1, Size::fine, 999.0 },
        { "triggerLow", 1000.0, 1, Size::fine, 1010.0 },
    };
    for (const auto& c : cases)
    {
        const auto got = keyStepScaleFor (c.parameterId).next (c.from, c.direction, c.size);
        EXPECT_NEAR (got, c.expected, std::abs (c.expected) * 1.0e-9 + 1.0e-12)
            << c.parameterId << " from " << c.from << " by " << c.direction << " step " << (int) c.size;
    }

    // The ends hold, and Home and End reach them.
    const auto frequency = keyStepScaleFor ("triggerHigh");
    EXPECT_EQ (keyboardStepTarget (juce::KeyPress (juce::KeyPress::rightKey), 18000.0, 30.0, 18000.0, frequency), 18000.0);
    EXPECT_EQ (keyboardStepTarget (juce::KeyPress (juce::KeyPress::leftKey), 30.0, 30.0, 18000.0, frequency), 30.0);
    EXPECT_EQ (keyboardStepTarget (juce::KeyPress (juce::KeyPress::homeKey), 500.0, 30.0, 18000.0, frequency), 30.0);
    EXPECT_FALSE (keyboardStepTarget (juce::KeyPress (juce::KeyPress::rightKey, juce::ModifierKeys::ctrlModifier, 0),
                                      500.0, 30.0, 18000.0, frequency));
}

// The readout the issue saw, through a real key: High at 12.46 kHz (left
// there by an old arrow step) goes to 12.50 kHz and then 13.20 kHz.
TEST (KeySteps, ArrowOnTheTriggerRangeShowsARoundFrequency)
{
    WindowedEditor open;
    open.processor.setParameterValue ("triggerHigh", 12456.7f);
    open.panel().refreshFromProcessor();
    open.focusControl ("High");
    auto& slider = open.panel().findNamedSlider ("triggerHigh")->slider;
    open.press (juce::KeyPress (juce::KeyPress::rightKey));
    EXPECT_EQ (slider.getTextFromValue (slider.getValue()), "12.50 kHz");
    open.press (juce::KeyPress (juce::KeyPress::rightKey));
    EXPECT_EQ (slider.getTextFromValue (slider.getValue()), "13.20 kHz");
}

namespace
{
/** A transparent component over a region of the panel that counts how often
    the window redraws it. */
struct PaintProbe final : juce::Component
{
    void paint (juce::Graphics&) override { ++paints; }
    int paints = 0;
};
} // namespace

// The trigger track is the panel's own drawing: it must follow Low and High
// whatever moved them, not only a drag on the track.
TEST (TriggerTrack, RedrawsOnEveryChangeOfItsEdges)
{
    WindowedEditor open;
    auto& processor = open.processor;
    auto& panel = open.panel();
    PaintProbe probe;
    probe.setInterceptsMouseClicks (false, false);
    panel.addAndMakeVisible (probe);
    probe.setBounds (panelLayout::triggerTrackArea);
    auto* peer = open.editor->getPeer();

    // The window paints once the display has taken its previous picture.
    const auto settle = [&]
    {
        for (int i = 0; i < 20; ++i)
        {
            open.deliverMessages();
            peer->performAnyPendingRepaintsNow();
            juce::Thread::sleep (2);
        }
    };
    const auto paintsAfter = [&] (const std::function<void()>& change)
    {
        settle();
        probe.paints = 0;
        change();
        panel.runRefreshTick();
        settle();
        return probe.paints;
    };
    EXPECT_EQ (paintsAfter ([] {}), 0) << "nothing changed, nothing is drawn";

    processor.setParameterValue ("triggerHigh", 5000.0f);
    panel.refreshFromProcessor();
    EXPECT_GT (paintsAfter ([&] { open.press (juce::KeyPress ('z', juce::ModifierKeys::commandModifier, 0)); }), 0)
        << "undo";
    EXPECT_GT (paintsAfter ([&] { open.press (juce::KeyPress ('Z', juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier, 0)); }), 0)
        << "redo";
    EXPECT_GT (paintsAfter ([&] { processor.getParameterById ("triggerLow")->setValueNotifyingHost (0.3f); }), 0)
        << "host automation";
    EXPECT_GT (paintsAfter ([&] { control (panel, "B").triggerClick(); open.deliverMessages(); }), 0) << "A/B";
    panel.removeChildComponent (&probe);
}

// After the window came back, the first key settles where the keys go: Tab
// from the panel walks the controls as usual from there on.
TEST (HostWindowFocus, TabWalksOnAfterTheWindowCameBack)
{
    WindowedEditor open;
    open.focusControl ("High");
    auto* peer = open.editor->getPeer();
    peer->handleFocusLoss();
    open.clickAt ({ 700.0f, 472.0f });
    peer->handleFocusGain();

    open.tab();
    EXPECT_EQ (open.focusedTitle(), "<");
    open.tab();
    EXPECT_EQ (open.focusedTitle(), ">");
    open.tab();
    EXPECT_EQ (open.focusedTitle(), "Loose Bridge");
}

// Inside a host the host keeps the keyboard: a click on a control moves it
// but gives no control the keys, a click on a value opens its box with the
// keys in it, and the box gives them back when it closes. The standalone
// program keeps its own convention (the click's control takes the keys).
TEST (HostKeyboardConvention, AClickOnAControlLeavesTheKeysToTheHost)
{
    WindowedEditor open;
    auto& panel = open.panel();
    EXPECT_FALSE (panel.usesHostKeyboardConvention()) << "a processor made outside any format is no plug-in";
    panel.useHostKeyboardConvention (true);
    auto& processor = open.processor;

    // Tone's track, away from its value.
    const auto& tone = panel.findNamedSlider ("tone")->slider;
    const auto track = open.editor->getLocalArea (&tone, tone.getLocalBounds()).toFloat();
    open.clickAt ({ track.getX() + 30.0f, track.getBottom() - 12.0f });
    EXPECT_NEAR (processor.getParameterValue ("tone"), 30.0f / 260.0f, 0.02f);
    EXPECT_EQ (open.focusedTitle(), "(none)");

    open.clickAt (valueBoxCentre (open, "mix"));
    auto* box = panel.findNamedSlider ("mix")->slider.getValueBox();
    ASSERT_NE (box->getCurrentTextEditor(), nullptr);
    EXPECT_TRUE (box->getCurrentTextEditor()->hasKeyboardFocus (false));
    box->getCurrentTextEditor()->setText ({}, false);
    typeText (open, "42");
    open.press (juce::KeyPress (juce::KeyPress::returnKey));
    open.deliverMessages();
    EXPECT_NEAR (processor.getParameterValue ("mix"), 0.42f, 1.0e-4f);
    EXPECT_EQ (open.focusedTitle(), "(none)") << "the box gave the keys back";

    // The About card holds the keys while it is open, so Escape closes it.
    auto& about = control (panel, "about");
    open.clickAt (open.editor->getLocalArea (&about, about.getLocalBounds()).getCentre().toFloat());
    ASSERT_NE (panel.getAboutOverlay(), nullptr);
    EXPECT_TRUE (panel.getAboutOverlay()->hasKeyboardFocus (true));
    open.press (juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_FALSE (panel.getAboutOverlay()->isVisible());

    // Back to the standalone's: the clicked slider takes the keys.
    panel.useHostKeyboardConvention (false);
    open.clickAt ({ track.getX() + 30.0f, track.getBottom() - 12.0f });
    EXPECT_EQ (open.focusedTitle(), "Tone");
}

// The host's toolkit may still be answering a click's focus changes after
// the editor took the keyboard, and put the focus into a window of its own
// a moment later: the editor takes it back while that is the click's echo,
// not once the moment has passed.
TEST (HostKeyboardConvention, TakesTheKeyboardBackFromTheToolkitsLateAnswer)
{
    WindowedEditor open;
    open.panel().useHostKeyboardConvention (true);
    XFocusProbe display;
    const auto hostWindow = display.makeWindow (1400, 1000);
    const auto ours = (unsigned long) open.editor->getPeer()->getNativeHandle();
    const auto runFor = [] (int ms) {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) ms;
        while (juce::Time::getMillisecondCounter() < end)
        {
            WindowedEditor::deliverMessages();
            juce::Thread::sleep (5);
        }
    };

    open.clickAt ({ 700.0f, 472.0f }); // the panel's background
    ASSERT_EQ (display.focused(), ours);
    display.focus (hostWindow);
    runFor (300);
    EXPECT_EQ (display.focused(), ours) << "the toolkit's late answer kept the keyboard";

    runFor (HostKeyboard::keepMilliseconds);
    display.focus (hostWindow);
    runFor (300);
    EXPECT_EQ (display.focused(), hostWindow) << "a later move is the user's";
}

// A host that keeps the system's keyboard in its own window can pass keys on
// to the editor instead (a VST3 view's key callbacks). They do what the same
// keys do in the standalone once the user works the panel by keys, and stay
// the host's otherwise (Space for its transport).
namespace
{
struct HostPassing : WindowedEditor
{
    HostPassing()
    {
        panel().useHostKeyboardConvention (true);
        hostTakesTheKeyboard();
    }

    void hostTakesTheKeyboard()
    {
        editor->getPeer()->handleFocusLoss();
        deliverMessages();
    }

    bool down (const juce::KeyPress& key) { return passedKeys::pressed (*editor, key); }
    bool up (const juce::KeyPress& key) { return passedKeys::released (*editor, key.getKeyCode()); }
    bool pass (const juce::KeyPress& key)
    {
        const bool used = down (key);
        up (key);
        return used;
    }

    // Passes Tab (or Shift+Tab) until the control titled `title` is reached.
    void tabTo (const juce::String& title, bool backwards = false)
    {
        const juce::KeyPress tabKey (juce::KeyPress::tabKey, backwards ? juce::ModifierKeys::shiftModifier : juce::ModifierKeys(), 0);
        for (int i = 0; i < 60 && focusedTitle() != title; ++i)
            ASSERT_TRUE (pass (tabKey));
        ASSERT_EQ (focusedTitle(), title);
    }
};

const juce::KeyPress space (juce::KeyPress::spaceKey, {}, ' ');
const juce::KeyPress right (juce::KeyPress::rightKey);
const juce::KeyPress tab (juce::KeyPress::tabKey);
const juce::KeyPress undoKey ('z', juce::ModifierKeys::commandModifier, 0);
} // namespace

TEST (HostPassedKeys, StayTheHostsUntilTabReachesThePanel)
{
    HostPassing open;
    const auto before = open.processor.captureSnapshot().values;
    EXPECT_FALSE (open.pass (space));
    EXPECT_FALSE (open.pass (right));
    EXPECT_FALSE (open.pass (juce::KeyPress ('q', {}, 'q')));
    EXPECT_EQ (open.processor.captureSnapshot().values, before);
    EXPECT_EQ (open.focusedTitle(), "(none)");

    // Tab from nothing starts at the first control and shows the ring.
    EXPECT_TRUE (open.pass (tab));
    EXPECT_EQ (open.focusedTitle(), "<");
    EXPECT_EQ (open.panel().getFocusRing().getMarkedControl(), &control (open.panel(), "<"));

    // The host takes its keyboard back: Tab walks on from there, Shift+Tab back.
    open.hostTakesTheKeyboard();
    EXPECT_TRUE (open.pass (tab));
    EXPECT_EQ (open.focusedTitle(), ">");
    open.hostTakesTheKeyboard();
    EXPECT_TRUE (open.pass (juce::KeyPress (juce::KeyPress::tabKey, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_EQ (open.focusedTitle(), "<");

    // A click on the panel forgets the control the keys reached.
    open.clickAt ({ 700.0f, 472.0f });
    open.hostTakesTheKeyboard();
    EXPECT_FALSE (open.pass (space));
}

TEST (HostPassedKeys, HoldsLastUntilTheHostReportsTheRelease)
{
    HostPassing open;
    auto& processor = open.processor;

    // Listen sounds while Space is held, though the host holds the keyboard.
    open.tabTo ("Listen", true);
    open.hostTakesTheKeyboard();
    EXPECT_TRUE (open.down (space));
    EXPECT_TRUE (processor.listenActive.load());
    EXPECT_TRUE (open.down (space)) << "the key repeating";
    EXPECT_TRUE (processor.listenActive.load());
    open.up (space);
    EXPECT_FALSE (processor.listenActive.load());

    // A held arrow is one edit and one gesture, ended by the release.
    open.tabTo ("Mix");
    open.hostTakesTheKeyboard();
    GestureCounter gestures;
    processor.addListener (&gestures);
    const float start = processor.getParameterValue ("mix");
    const int stepsBefore = undoSteps (processor);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE (open.down (right));
    EXPECT_NEAR (processor.getParameterValue ("mix"), start + 0.03f, 1.0e-5f);
    EXPECT_EQ (gestures.begun, 1);
    EXPECT_EQ (gestures.ended, 0);
    open.up (right);
    EXPECT_EQ (gestures.ended, 1);
    EXPECT_EQ (undoSteps (processor) - stepsBefore, 1);
    processor.removeListener (&gestures);
}

TEST (HostPassedKeys, UndoAndTheOpenValueBoxNeedNoControlReachedByKeys)
{
    HostPassing open;
    auto& processor = open.processor;
    auto& panel = open.panel();

    // A value typed into the box a click opened, after the host took the keyboard back.
    const float toneBefore = processor.getParameterValue ("tone");
    open.clickAt (valueBoxCentre (open, "tone"));
    auto* box = panel.findNamedSlider ("tone")->slider.getValueBox();
    ASSERT_NE (box->getCurrentTextEditor(), nullptr);
    box->getCurrentTextEditor()->setText ({}, false);
    open.hostTakesTheKeyboard();
    for (const char digit : { '5', '5' })
        EXPECT_TRUE (open.pass (juce::KeyPress (digit, {}, (juce::juce_wchar) digit)));
    EXPECT_TRUE (open.pass (juce::KeyPress (juce::KeyPress::returnKey)));
    open.deliverMessages();
    EXPECT_NEAR (processor.getParameterValue ("tone"), 0.55f, 1.0e-4f);

    // Ctrl+Z undoes it with no control reached by keys; Ctrl+Shift+Z redoes.
    open.hostTakesTheKeyboard();
    EXPECT_TRUE (open.pass (undoKey));
    EXPECT_EQ (processor.getParameterValue ("tone"), toneBefore);
    EXPECT_TRUE (open.pass (juce::KeyPress ('Z', juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_NEAR (processor.getParameterValue ("tone"), 0.55f, 1.0e-4f);
}
