#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>

class JangleboltProcessor;

/** Makes a whole double-click one undoable edit.

    The framework delivers a double-click as press, release, press, release
    and then the double-click itself, and the first press may already record
    a step of its own (a slider's thumb or a trigger handle jumps to the
    pointer). The first press marks the undo history; after the double-click
    has made its edit, everything recorded since the mark becomes one step, so
    one Undo returns to the values from before the first press. */
class DoubleClickEdit
{
public:
    explicit DoubleClickEdit (JangleboltProcessor& processorToEdit) : processor (processorToEdit) {}

    /** Call for every press, before it edits anything. */
    void pressed (const juce::MouseEvent&);

    /** Call after the double-click's own edit. */
    void doubleClicked (const juce::MouseEvent&);

private:
    JangleboltProcessor& processor;
    std::uint64_t mark = 0;
    juce::Time markTime;
    bool marked = false;
};
