#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>
#include <vector>

/** Where a key moves a control's value, in the control's own unit: every
    step lands on a round value a user would type (1 % or 10 % on a
    percentage, 10 ms on Decay, a tenth or a whole decibel, a preferred
    frequency on the trigger range), the next one beyond the current value. */
class KeyStepScale
{
public:
    /** Steps on even grids: Shift with an arrow, an arrow, Page Up/Down. */
    static KeyStepScale linear (double fine, double arrow, double page);

    /** Frequencies: an arrow goes to the next of the preferred numbers in
        twelfths of an octave (about a semitone: 80, 85, 90, 95, 100 Hz...),
        Page to the next third-octave band (80, 100, 125, 160 Hz...), Shift
        with an arrow to the next value with three significant digits. */
    static KeyStepScale frequency();

    enum class Size
    {
        fine,
        arrow,
        page
    };

    /** The next grid value of that size strictly beyond `value` upwards
        (direction > 0) or downwards. */
    double next (double value, int direction, Size size) const;

private:
    enum class Kind
    {
        linear,
        frequency
    };
    Kind kind = Kind::linear;
    double steps[3] { 0.001, 0.01, 0.1 };
};

/** The scale of the named parameter's control (percentages by default). */
KeyStepScale keyStepScaleFor (const juce::String& parameterId);

/** Where a control's value goes for a key: arrows a step (Shift a finer
    one), Page Up/Down a large step, Home and End the ends; always within
    `minimum`..`maximum`. Nothing for any other key, or one with Ctrl, Alt
    or Cmd held, so that shortcuts reach the panel and the host. */
std::optional<double> keyboardStepTarget (const juce::KeyPress& key,
                                          double value,
                                          double minimum,
                                          double maximum,
                                          const KeyStepScale& scale);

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
