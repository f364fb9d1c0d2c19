// What a VST3 host's key callbacks mean to the editor: the interface's own
// key codes and modifier bits, as hosts send them, against the framework's
// keys that the system would have sent for the same key.

#include "shells/Vst3KeyTranslation.h"

#include <gtest/gtest.h>

namespace
{
using KP = juce::KeyPress;
using Mods = juce::ModifierKeys;

// One row of the table: the three values a host's key callback delivers, and the KeyPress they
// must become.
struct Case
{
    const char* what;
    // Zero when the host names the key by its virtual code alone, as in most rows here.
    char16_t character;
    int16_t virtualKey;
    // The interface's own bits, not the framework's flags: the command bit has to come out as
    // commandModifier.
    int16_t modifiers;
    KP expected;
};
} // namespace

TEST (Vst3Keys, MeanWhatTheSystemWouldHaveSent)
{
    // Rows cover keys named by virtual code, by character or by both. Two need arithmetic: control
    // character 0x1A is 26, the 26th letter, so with the command bit it must give 'z'; firstAscii
    // + 5 counts on from '0' and must give '5'.
    const Case cases[] = {
        { "Tab", 0, vst3Keys::tab, 0, KP (KP::tabKey) },
        { "Shift+Tab", 0, vst3Keys::tab, vst3Keys::shift, KP (KP::tabKey, Mods::shiftModifier, 0) },
        { "Space types a space", ' ', vst3Keys::space, 0, KP (KP::spaceKey, {}, ' ') },
        { "Return", 0, vst3Keys::returnKey, 0, KP (KP::returnKey) },
        { "keypad Enter is Return", 0, vst3Keys::enter, 0, KP (KP::returnKey) },
        { "Escape", 0, vst3Keys::escape, 0, KP (KP::escapeKey) },
        { "Right", 0, vst3Keys::right, 0, KP (KP::rightKey) },
        { "Shift+Left", 0, vst3Keys::left, vst3Keys::shift, KP (KP::leftKey, Mods::shiftModifier, 0) },
        { "Page Up", 0, vst3Keys::pageUp, 0, KP (KP::pageUpKey) },
        { "Page Down", 0, vst3Keys::pageDown, 0, KP (KP::pageDownKey) },
        { "Home", 0, vst3Keys::home, 0, KP (KP::homeKey) },
        { "End", 0, vst3Keys::end, 0, KP (KP::endKey) },
        { "Backspace", 0, vst3Keys::back, 0, KP (KP::backspaceKey) },
        { "Delete", 0, vst3Keys::deleteKey, 0, KP (KP::deleteKey) },
        { "keypad 7 types 7", 0, vst3Keys::numpad7, 0, KP (KP::numberPad7, {}, '7') },
        { "a digit", '6', 0, 0, KP ('6', {}, '6') },
        { "a comma (decimal mark of many locales)", ',', 0, 0, KP (',', {}, ',') },
        { "Ctrl+Z (command bit is Ctrl here)", 'z', 0, vst3Keys::command, KP ('z', Mods::commandModifier, 'z') },
        { "Ctrl+Shift+Z", 'Z', 0, vst3Keys::command | vst3Keys::shift,
          KP ('Z', Mods::commandModifier | Mods::shiftModifier, 'Z') },
        { "Ctrl+Z as the control character it types", 0x1A, 0, vst3Keys::command, KP ('z', Mods::commandModifier, 'z') },
        { "a digit as the code past the virtual keys", 0, vst3Keys::firstAscii + 5, 0, KP ('5', {}, '5') },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto key = vst3Keys::keyPressFrom (c.character, c.virtualKey, c.modifiers);
        // KeyPress equality lets a zero text character match any other and ignores the case of
        // letter key codes, so this check alone would accept a key that types the wrong text.
        EXPECT_EQ (key, c.expected) << key.getTextDescription() << " vs " << c.expected.getTextDescription();
        EXPECT_EQ (key.getModifiers().getRawFlags(), c.expected.getModifiers().getRawFlags());
        // Compared exactly, so Tab must carry no text while keypad 7 must carry '7'.
        EXPECT_EQ (key.getTextCharacter(), c.expected.getTextCharacter());
    }
}

// An invalid KeyPress is the answer for no key.
TEST (Vst3Keys, KeysThatMeanNothingToTheEditorAreNone)
{
    EXPECT_FALSE (vst3Keys::keyPressFrom (0, 0, 0).isValid());
    EXPECT_FALSE (vst3Keys::keyPressFrom (0, 0, vst3Keys::shift).isValid()) << "a lone modifier";
    // The delete control character alone gives no key; Delete is expected through its virtual
    // code.
    EXPECT_FALSE (vst3Keys::keyPressFrom (0x7f, 0, 0).isValid());
    EXPECT_FALSE (vst3Keys::keyPressFrom (0, 66 /* the Shift key itself */, vst3Keys::shift).isValid());
}
