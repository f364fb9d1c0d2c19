// Closing the editor in the middle of something leaves the processor as if
// the user had finished it: no audition, no open gesture, nothing running.

#include "EditorTestSupport.h"

using editortest::control;
using editortest::mouseEventAt;
using editortest::OpenEditor;

namespace
{
/** Counts the host gestures the processor opens and closes. */
struct GestureCounter : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++begun; }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override { ++ended; }
    int begun = 0;
    int ended = 0;
};

struct ClosingEditor : ::testing::Test
{
    OpenEditor open;
    GestureCounter gestures;

    ClosingEditor() { open.processor.addListener (&gestures); }
    ~ClosingEditor() override { open.processor.removeListener (&gestures); }

    void close() { open.editor.reset(); }

    /** A later edit is an undo step of its own: no transaction was left open. */
    void expectNothingLeftOpen()
    {
        auto& processor = open.processor;
        EXPECT_EQ (gestures.begun, gestures.ended);
        const auto before = processor.getParameterValue ("tone");
        processor.setParameterValue ("tone", before > 0.5f ? 0.1f : 0.9f);
        processor.undo();
        EXPECT_NEAR (processor.getParameterValue ("tone"), before, 1e-5f);
    }
};
} // namespace

TEST_F (ClosingEditor, DuringAListenHold)
{
    auto& listen = control<ListenButton> (open.panel(), "Listen");
    listen.mouseDown (mouseEventAt (listen, { 10, 10 }));
    ASSERT_TRUE (open.processor.listenActive.load());
    close();
    EXPECT_FALSE (open.processor.listenActive.load());
    expectNothingLeftOpen();
}

TEST_F (ClosingEditor, DuringAContactDragTheDragBecomesOneEdit)
{
    testutil::setPlain (open.processor, "contact", 0.5f);
    auto& panel = open.panel();
    panel.mouseDown (mouseEventAt (panel, { 400, 200 }));
    panel.mouseDrag (mouseEventAt (panel, { 400, 260 }, juce::ModifierKeys::leftButtonModifier, 1, { 400, 200 }));
    ASSERT_EQ (gestures.begun, 1);
    close();

    EXPECT_EQ (gestures.ended, 1);
    EXPECT_NEAR (open.processor.getParameterValue ("contact"), 0.75f, 1e-4f);
    expectNothingLeftOpen();
    open.processor.undo();
    EXPECT_NEAR (open.processor.getParameterValue ("contact"), 0.5f, 1e-4f) << "the drag was one step";
}
