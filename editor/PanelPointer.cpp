// The panel's two pointer-driven controls: the contact display, dragged
// vertically, and the trigger track with its two handles.

#include "editor/JangleboltPanel.h"

#include "processor/JangleboltProcessor.h"

#include <cmath>

namespace
{
// Logical pixels of vertical drag for the whole 0..1 range of contact.
constexpr float contactDragDistance = 240.0f;
constexpr float contactFineDragDistance = 1400.0f;
constexpr float contactResetValue = 0.64f;

// The track is easy to hit: its hit area reaches past the thin bar.
constexpr int triggerHitMarginX = 10;
constexpr int triggerHitMarginY = 16;
constexpr float triggerResetLowHz = 80.0f;
constexpr float triggerResetHighHz = 12000.0f;
const juce::Rectangle<int> triggerDragRepaintRegion{ 24, 700, 560, 80 };

const juce::Rectangle<int> triggerHitArea =
    panelLayout::triggerTrackArea.expanded (triggerHitMarginX, triggerHitMarginY);

bool hits (const juce::Rectangle<int>& area, const juce::MouseEvent& e)
{
    return area.contains (e.position.roundToInt());
}

const char* triggerHandleId (int handle)
{
    return handle == 1 ? "triggerHigh" : "triggerLow";
}
} // namespace

void JangleboltPanel::mouseDown (const juce::MouseEvent& e)
{
    // A press that arrives while a drag is still open (a release lost to
    // another window) first closes that drag, so gestures stay balanced.
    finishPointerDrags();
    doubleClickEdit.pressed (e);

    if (hits (panelLayout::contactDisplayArea, e))
    {
        draggingContact = true;
        dragStartValue = processor.getParameterValue ("contact");
        dragStartY = e.position.y;
        processor.beginParameterGesture ("contact");
        return;
    }

    if (hits (triggerHitArea, e))
    {
        const auto lowX = panelLayout::triggerFrequencyToX (processor.getParameterValue ("triggerLow"));
        const auto highX = panelLayout::triggerFrequencyToX (processor.getParameterValue ("triggerHigh"));
        const auto x = e.position.x;
        // Ties go to the high handle, which also makes coinciding handles separable.
        activeTriggerHandle = std::abs (x - highX) <= std::abs (x - lowX) ? 1 : 0;
        processor.beginParameterGesture (triggerHandleId (activeTriggerHandle));
        dragTriggerHandle (x);
    }
}

void JangleboltPanel::mouseDrag (const juce::MouseEvent& e)
{
    if (draggingContact)
    {
        // Always measured from the press, so Shift rescales the whole distance.
        const auto distance = e.mods.isShiftDown() ? contactFineDragDistance : contactDragDistance;
        const auto value = juce::jlimit (0.0f, 1.0f, dragStartValue + (e.position.y - dragStartY) / distance);
        processor.setParameterValue ("contact", value);
        refreshFromProcessor();
        repaint (panelLayout::contactDisplayArea);
    }

    if (activeTriggerHandle >= 0)
        dragTriggerHandle (e.position.x);
}

void JangleboltPanel::mouseUp (const juce::MouseEvent&)
{
    finishPointerDrags();
}

void JangleboltPanel::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (hits (panelLayout::contactDisplayArea, e))
        processor.setParameterValue ("contact", contactResetValue);

    if (hits (triggerHitArea, e))
    {
        // Both edges come back as one undoable edit.
        processor.beginTransaction();
        processor.setParameterValue ("triggerLow", triggerResetLowHz);
        processor.setParameterValue ("triggerHigh", triggerResetHighHz);
        processor.endTransaction();
    }

    // The first press of the double-click may have jumped a handle to the
    // pointer; that step and the reset are undone together.
    doubleClickEdit.doubleClicked (e);
    refreshFromProcessor();
    repaint();
}

void JangleboltPanel::dragTriggerHandle (float pointerX)
{
    const auto& track = panelLayout::triggerTrackArea;
    const auto t = juce::jlimit (0.0f, 1.0f, (pointerX - (float)track.getX()) / (float)track.getWidth());
    const auto frequency = panelLayout::triggerTrackLowestHz * std::pow (panelLayout::triggerTrackSpan, t);

    // The dragged edge stops short of the other one: the band never inverts here.
    const auto value =
        activeTriggerHandle == 1
            ? juce::jmax (frequency, processor.getParameterValue ("triggerLow") * panelLayout::minimumTriggerRatio)
            : juce::jmin (frequency, processor.getParameterValue ("triggerHigh") / panelLayout::minimumTriggerRatio);
    processor.setParameterValue (triggerHandleId (activeTriggerHandle), value);
    refreshFromProcessor();
    repaint (triggerDragRepaintRegion);
}

void JangleboltPanel::finishPointerDrags()
{
    if (draggingContact)
    {
        draggingContact = false;
        processor.endParameterGesture ("contact");
    }

    if (activeTriggerHandle >= 0)
    {
        processor.endParameterGesture (triggerHandleId (activeTriggerHandle));
        activeTriggerHandle = -1;
    }
}
