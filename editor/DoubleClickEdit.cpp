#include "editor/DoubleClickEdit.h"

#include "processor/JangleboltProcessor.h"

void DoubleClickEdit::pressed (const juce::MouseEvent& e)
{
    // Only the press that starts a click sequence marks it; the later presses
    // of the same sequence belong to it.
    if (e.getNumberOfClicks() > 1 && marked)
        return;

    mark = processor.markUndoHistory();
    markTime = e.eventTime;
    marked = true;
}

void DoubleClickEdit::doubleClicked (const juce::MouseEvent& e)
{
    // The framework counts clicks per window, not per control: a mark older
    // than the sequence could have come from an earlier, separate click.
    const auto sequenceLength =
        juce::RelativeTime::milliseconds (juce::MouseEvent::getDoubleClickTimeout() * juce::jmax (2, e.getNumberOfClicks()));

    if (marked && e.eventTime - markTime <= sequenceLength)
        processor.joinStepsSince (mark);
}
