#include "editor/KeyboardSteps.h"

namespace
{
constexpr double arrowStep = 0.01;
constexpr double fineArrowStep = 0.001;
constexpr double pageStep = 0.1;

const int stepKeys[] = { juce::KeyPress::leftKey,   juce::KeyPress::rightKey,    juce::KeyPress::upKey,
                         juce::KeyPress::downKey,   juce::KeyPress::pageUpKey,   juce::KeyPress::pageDownKey,
                         juce::KeyPress::homeKey,   juce::KeyPress::endKey };
} // namespace

std::optional<double> keyboardStepTarget (const juce::KeyPress& key, double position)
{
    const auto modifiers = key.getModifiers();
    if (modifiers.isCtrlDown() || modifiers.isAltDown() || modifiers.isCommandDown())
        return std::nullopt;

    const double arrow = modifiers.isShiftDown() ? fineArrowStep : arrowStep;
    const int code = key.getKeyCode();
    double target = position;

    if (code == juce::KeyPress::rightKey || code == juce::KeyPress::upKey)
        target = position + arrow;
    else if (code == juce::KeyPress::leftKey || code == juce::KeyPress::downKey)
        target = position - arrow;
    else if (code == juce::KeyPress::pageUpKey)
        target = position + pageStep;
    else if (code == juce::KeyPress::pageDownKey)
        target = position - pageStep;
    else if (code == juce::KeyPress::homeKey)
        target = 0.0;
    else if (code == juce::KeyPress::endKey)
        target = 1.0;
    else
        return std::nullopt;

    return juce::jlimit (0.0, 1.0, target);
}

bool isStepKeyDown()
{
    for (const int code : stepKeys)
        if (juce::KeyPress::isKeyCurrentlyDown (code))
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
    open = false;
    if (onEnd != nullptr)
        onEnd();
}
