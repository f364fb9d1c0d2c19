#pragma once

// A key as a VST3 host passes it to a plug-in's view (IPlugView::onKeyDown
// and onKeyUp), turned into the framework's own description of a key.
//
// The interface gives a UTF-16 character, one of its operating-system-
// independent virtual key codes, and a set of modifier bits. The SDK that
// defines the codes (pluginterfaces/base/keycodes.h) is not among the
// framework's copy of the interfaces, so the published values are named here.

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>

namespace vst3Keys
{
// The interface's virtual key codes, in their published order.
enum VirtualKey : int
{
    back = 1, tab, clear, returnKey, pause, escape, space, next, end, home,
    left, up, right, down, pageUp, pageDown,
    select, print, enter, snapshot, insert, deleteKey, help,
    numpad0, numpad1, numpad2, numpad3, numpad4, numpad5, numpad6, numpad7, numpad8, numpad9,
    multiply, add, separator, subtract, decimal, divide,
    f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12,
    firstAscii = 128
};

// The interface's modifier bits. "Command" is Ctrl outside macOS.
enum Modifier : int
{
    shift = 1 << 0,
    alternate = 1 << 1,
    command = 1 << 2,
    control = 1 << 3
};

inline juce::ModifierKeys modifiersFrom (int16_t bits)
{
    int flags = 0;
    if ((bits & shift) != 0)
        flags |= juce::ModifierKeys::shiftModifier;
    if ((bits & alternate) != 0)
        flags |= juce::ModifierKeys::altModifier;
    if ((bits & command) != 0)
        flags |= juce::ModifierKeys::commandModifier;
#if JUCE_MAC
    if ((bits & control) != 0)
        flags |= juce::ModifierKeys::ctrlModifier;
#endif
    return juce::ModifierKeys (flags);
}

/** The framework's key for what the host passed; an invalid KeyPress for a
    key that means nothing to the editor (a lone modifier, an unknown code). */
inline juce::KeyPress keyPressFrom (char16_t character, int16_t virtualKey, int16_t modifierBits)
{
    using KP = juce::KeyPress;
    const auto mods = modifiersFrom (modifierBits);

    int code = 0;
    switch (virtualKey)
    {
        case back:      code = KP::backspaceKey; break;
        case tab:       code = KP::tabKey; break;
        case returnKey:
        case enter:     code = KP::returnKey; break;
        case escape:    code = KP::escapeKey; break;
        case space:     code = KP::spaceKey; break;
        case end:       code = KP::endKey; break;
        case home:      code = KP::homeKey; break;
        case left:      code = KP::leftKey; break;
        case up:        code = KP::upKey; break;
        case right:     code = KP::rightKey; break;
        case down:      code = KP::downKey; break;
        case pageUp:    code = KP::pageUpKey; break;
        case next:
        case pageDown:  code = KP::pageDownKey; break;
        case insert:    code = KP::insertKey; break;
        case deleteKey: code = KP::deleteKey; break;
        case decimal:   code = KP::numberPadDecimalPoint; break;
        case add:       code = KP::numberPadAdd; break;
        case subtract:  code = KP::numberPadSubtract; break;
        case multiply:  code = KP::numberPadMultiply; break;
        case divide:    code = KP::numberPadDivide; break;
        default: break;
    }
    if (virtualKey >= numpad0 && virtualKey <= numpad9)
        code = KP::numberPad0 + (virtualKey - numpad0);
    if (virtualKey >= f1 && virtualKey <= f12)
        code = KP::F1Key + (virtualKey - f1);

    if (code != 0)
    {
        // Keys that type something keep their character for a value box.
        juce::juce_wchar text = 0;
        if (code == KP::spaceKey)
            text = ' ';
        else if (virtualKey >= numpad0 && virtualKey <= numpad9)
            text = (juce::juce_wchar) ('0' + (virtualKey - numpad0));
        else if (code == KP::numberPadDecimalPoint)
            text = character != 0 ? (juce::juce_wchar) character : '.';
        else if (code == KP::numberPadSubtract)
            text = '-';
        return KP (code, mods, text);
    }

    // A character key: the host gives the character, or (older hosts) a code
    // past the virtual keys that stands for it.
    juce::juce_wchar text = character;
    if (text == 0 && virtualKey >= firstAscii)
        text = (juce::juce_wchar) (virtualKey - firstAscii + 0x30);
    // Some hosts give Ctrl+letter as the control character it types (Ctrl+Z: 0x1A).
    if (text >= 1 && text <= 26 && mods.isCommandDown())
        text = (juce::juce_wchar) ((mods.isShiftDown() ? 'A' : 'a') + (text - 1));
    if (text < 0x20 || text == 0x7f)
        return {};
    return KP ((int) text, mods, text);
}
} // namespace vst3Keys
