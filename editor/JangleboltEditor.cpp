#include "editor/JangleboltEditor.h"

#include "editor/JangleboltPanel.h"
#include "processor/JangleboltProcessor.h"

JangleboltEditor::JangleboltEditor (JangleboltProcessor& processorToEdit, const juce::File& userPresetsFolder)
    : juce::AudioProcessorEditor (processorToEdit), processorRef (processorToEdit),
      panel (std::make_unique<JangleboltPanel> (processorToEdit, userPresetsFolder))
{
    // Read before any limit exists: installing the limits resizes the editor,
    // and every resize writes the size back.
    const auto width = processorRef.editorWidth.load();
    const auto height = processorRef.editorHeight.load();

    setResizable (true, true);
    if (auto* sizeRule = getConstrainer())
        sizeRule->setFixedAspectRatio (aspectRatio);
    setResizeLimits (minimumWidth, minimumHeight, maximumWidth, maximumHeight);
    addAndMakeVisible (*panel);
    setSize (width, height);
}

JangleboltEditor::~JangleboltEditor()
{
    panel.reset();
}

void JangleboltEditor::resized()
{
    const auto width = getWidth();
    const auto height = getHeight();
    if (width <= 0 || height <= 0)
        return;

    // One uniform scale from the width: nothing inside is laid out again.
    const auto scale = (float)width / (float)baseWidth;
    panel->setTransform (juce::AffineTransform::scale (scale));
    panel->setBounds (0, 0, baseWidth, baseHeight);
    processorRef.editorWidth.exchange (width);
    processorRef.editorHeight.exchange (height);
}
