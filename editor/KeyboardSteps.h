#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>

/** Where a control's position (0 to 1 along its travel) goes for a key:
    arrows a fine step (Shift a finer one), Page Up/Down a tenth of the
    travel, Home and End the ends. Nothing for any other key, or one with
    Ctrl, Alt or Cmd held, so that shortcuts reach the panel and the host. */
std::optional<double> keyboardStepTarget (const juce::KeyPress& key, double position);

/** Whether a key that moves a control in steps is held down now; a held key
    is one edit however often it repeats. */
bool isStepKeyDown();

/** A run of key steps as one edit, like a drag: it opens before the first
    step and ends once no step key is held down or when told to (the focus
    left, the mouse took over), so a key held down is one undo step and one
    host gesture. */
class KeyStepRun
{
public:
    std::function<void()> onStart;
    std::function<void()> onEnd;

    void beforeStep();
    void keyReleased();
    void finish();

private:
    bool open = false;
};
