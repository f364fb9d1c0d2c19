/*
 * Builds the editor through the processor's own createEditor, as a host would, and paints it into
 * an image instead of a window. The second test destroys the editor halfway through a gesture,
 * then reads the outcome from the processor, which outlives it.
 */
#include "ProcessorTestUtilities.h"

#include "editor/JangleboltEditor.h"

#include <gtest/gtest.h>

TEST (Editor, IsCreatedForTheProcessorAndRendersHeadless)
{
    JangleboltProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    ASSERT_NE (dynamic_cast<JangleboltEditor*> (editor.get()), nullptr);
    EXPECT_EQ (&editor->processor, &processor);
    ASSERT_GT (editor->getWidth(), 0);
    ASSERT_GT (editor->getHeight(), 0);

    const auto image = editor->createComponentSnapshot (editor->getLocalBounds());
    ASSERT_TRUE (image.isValid());

    // Something is drawn: the picture is not one flat colour.
    const auto corner = image.getPixelAt (0, 0);
    bool varied = false;
    // Sampling every third pixel is enough to find a second colour, and both loops stop at the
    // first one found.
    for (int y = 0; y < image.getHeight() && ! varied; y += 3)
        for (int x = 0; x < image.getWidth() && ! varied; x += 3)
            varied = image.getPixelAt (x, y) != corner;
    EXPECT_TRUE (varied);
}

TEST (Editor, ClosingTheEditorClosesAnOpenGesture)
{
    JangleboltProcessor processor;
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
        processor.beginParameterGesture ("contact");
        processor.setParameterValue ("contact", 0.2f);
    }
    // The drag became one finished step: it can be undone.
    EXPECT_TRUE (processor.canUndo());
    // Undo returns to 0.64, the value contact had before the gesture.
    processor.undo();
    EXPECT_NEAR (processor.getParameterValue ("contact"), 0.64f, 1e-6f);
}
