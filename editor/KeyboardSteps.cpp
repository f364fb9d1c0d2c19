/*
 * Turns a key press into a control's next value and groups repeated steps into one edit.
 * keyStepScaleFor picks a linear or a frequency scale by parameter id; keyboardStepTarget maps the
 * key to a direction and a size, asks KeyStepScale::next and clamps the answer. It changes no
 * control itself: the caller applies the value, with KeyStepRun::beforeStep called ahead of the
 * step and keyReleased when a key goes up.
 */
#include "editor/KeyboardSteps.h"

#include "editor/PassedKeys.h"

#include <array>
#include <cmath>

namespace
{
// These must stay the same keys that keyboardStepTarget answers: one missing here would let
// keyReleased end the run while that key is still held.
const int stepKeys[] = { juce::KeyPress::leftKey,   juce::KeyPress::rightKey,    juce::KeyPress::upKey,
                         juce::KeyPress::downKey,   juce::KeyPress::pageUpKey,   juce::KeyPress::pageDownKey,
                         juce::KeyPress::homeKey,   juce::KeyPress::endKey };

// Values this close to a grid point count as on it: the parameters keep
// single-precision values, 0.35 comes back as 0.3499999940.
constexpr double onGridTolerance = 1.0e-5;

// The preferred numbers of ISO 3 (Renard's series R40 and R10) within one
// decade: twelfths and thirds of an octave, rounded as people write them.
constexpr std::array<double, 40> twelfthsOfAnOctave { 1.0,  1.06, 1.12, 1.18, 1.25, 1.32, 1.4,  1.5,  1.6,  1.7,
                                                      1.8,  1.9,  2.0,  2.12, 2.24, 2.36, 2.5,  2.65, 2.8,  3.0,
                                                      3.15, 3.35, 3.55, 3.75, 4.0,  4.25, 4.5,  4.75, 5.0,  5.3,
                                                      5.6,  6.0,  6.3,  6.7,  7.1,  7.5,  8.0,  8.5,  9.0,  9.5 };
// Each of these also stands in the finer table, so Page steps land on values the arrows visit too.
constexpr std::array<double, 10> thirdsOfAnOctave { 1.0, 1.25, 1.6, 2.0, 2.5, 3.15, 4.0, 5.0, 6.3, 8.0 };

// The tolerance is a fraction of a step here. With step 0.01, 0.3499999940 is 34.9999994 units;
// upwards that floors to 35 and gives 0.36, where without the tolerance it would give 0.35 and
// seem stuck. An off-grid 0.354 goes to 0.36 or 0.35.
double nextOnGrid (double value, int direction, double step)
{
    const auto units = value / step;
    const auto index = direction > 0 ? std::floor (units + onGridTolerance) + 1.0 : std::ceil (units - onGridTolerance) - 1.0;
    return index * step;
}

// Needs a value above zero for the logarithm. Searching the neighbouring decades too carries a
// step across a boundary: from 95 upwards the tens have nothing left and the hundreds give 100;
// from 100 downwards the tens give 95.
template <size_t size>
double nextPreferred (double value, int direction, const std::array<double, size>& series)
{
    const auto decade = std::floor (std::log10 (value));
    double best = direction > 0 ? std::numeric_limits<double>::infinity() : -std::numeric_limits<double>::infinity();
    for (double d = decade - 1.0; d <= decade + 1.0; d += 1.0)
    {
        const auto scale = std::pow (10.0, d);
        for (const auto mantissa : series)
        {
            const auto candidate = mantissa * scale;
            if (direction > 0 && candidate > value * (1.0 + onGridTolerance))
                best = std::min (best, candidate);
            if (direction < 0 && candidate < value * (1.0 - onGridTolerance))
                best = std::max (best, candidate);
        }
    }
    return best;
}

double nextThreeDigitValue (double value, int direction)
{
    // The grid of the decade the step goes into: below 1000 Hz the next
    // value down from 1000 is 999.
    const auto towards = value * (direction > 0 ? 1.0 + onGridTolerance : 1.0 - onGridTolerance);
    // Two powers below the leading digit keeps three digits: 1000 downwards looks at 999.99, so
    // the step is 1; upwards it looks at 1000.01, so the step is 10 and the result 1010.
    const auto step = std::pow (10.0, std::floor (std::log10 (towards)) - 2.0);
    return nextOnGrid (value, direction, step);
}
} // namespace

KeyStepScale KeyStepScale::linear (double fine, double arrow, double page)
{
    KeyStepScale scale;
    scale.kind = Kind::linear;
    scale.steps[0] = fine;
    scale.steps[1] = arrow;
    scale.steps[2] = page;
    return scale;
}

KeyStepScale KeyStepScale::frequency()
{
    KeyStepScale scale;
    scale.kind = Kind::frequency;
    return scale;
}

double KeyStepScale::next (double value, int direction, Size size) const
{
    // Size doubles as the index, so its enumerators must keep the order in which linear() fills
    // the steps.
    if (kind == Kind::linear)
        return nextOnGrid (value, direction, steps[(size_t) size]);

    // Zero and below have no logarithm: a step up starts at 1, a step down stays put.
    if (value <= 0.0)
        return direction > 0 ? 1.0 : value;
    switch (size)
    {
        case Size::fine: return nextThreeDigitValue (value, direction);
        case Size::arrow: return nextPreferred (value, direction, twelfthsOfAnOctave);
        case Size::page: return nextPreferred (value, direction, thirdsOfAnOctave);
    }
    return value;
}

KeyStepScale keyStepScaleFor (const juce::String& parameterId)
{
    if (parameterId == "decay")
        return KeyStepScale::linear (1.0, 10.0, 100.0);
    // The readouts show tenths of a decibel: no finer step would show.
    if (parameterId == "sensitivity" || parameterId == "output")
        return KeyStepScale::linear (0.1, 0.1, 1.0);
    if (parameterId.startsWith ("trigger"))
        return KeyStepScale::frequency();
    // Percentages: 0.1 %, 1 % and 10 %.
    return KeyStepScale::linear (0.001, 0.01, 0.1);
}

std::optional<double> keyboardStepTarget (const juce::KeyPress& key,
                                          double value,
                                          double minimum,
                                          double maximum,
                                          const KeyStepScale& scale)
{
    const auto modifiers = key.getModifiers();
    if (modifiers.isCtrlDown() || modifiers.isAltDown() || modifiers.isCommandDown())
        return std::nullopt;

    const auto arrow = modifiers.isShiftDown() ? KeyStepScale::Size::fine : KeyStepScale::Size::arrow;
    const int code = key.getKeyCode();
    double target = value;

    if (code == juce::KeyPress::rightKey || code == juce::KeyPress::upKey)
        target = scale.next (value, 1, arrow);
    else if (code == juce::KeyPress::leftKey || code == juce::KeyPress::downKey)
        target = scale.next (value, -1, arrow);
    else if (code == juce::KeyPress::pageUpKey)
        target = scale.next (value, 1, KeyStepScale::Size::page);
    else if (code == juce::KeyPress::pageDownKey)
        target = scale.next (value, -1, KeyStepScale::Size::page);
    else if (code == juce::KeyPress::homeKey)
        target = minimum;
    else if (code == juce::KeyPress::endKey)
        target = maximum;
    else
        return std::nullopt;

    // A step past an end returns that end, not nullopt: with a maximum of 1.0, Right from 1.0 aims
    // at 1.01 and gives 1.0.
    return juce::jlimit (minimum, maximum, target);
}

bool isStepKeyDown()
{
    for (const int code : stepKeys)
        if (passedKeys::isHeld (code))
            return true;
    return false;
}

void KeyStepRun::beforeStep()
{
    if (open)
        return;
    open = true;
    if (onStart != nullptr)
        onStart();
}

void KeyStepRun::keyReleased()
{
    if (! isStepKeyDown())
        finish();
}

void KeyStepRun::finish()
{
    if (! open)
        return;
    // Cleared before the callback, so that a finish() called from within onEnd does not end the
    // run twice.
    open = false;
    if (onEnd != nullptr)
        onEnd();
}
