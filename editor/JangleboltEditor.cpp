#include "editor/JangleboltEditor.h"

#include "processor/JangleboltProcessor.h"

JangleboltEditor::JangleboltEditor (JangleboltProcessor& processorToEdit)
    : juce::AudioProcessorEditor (processorToEdit),
      processorRef (processorToEdit),
      genericView (processorToEdit)
{
    addAndMakeVisible (genericView);
    setResizable (true, true);
    setSize (juce::jmax (480, genericView.getWidth()), juce::jmax (360, genericView.getHeight()));
}

JangleboltEditor::~JangleboltEditor()
{
    // An edit gesture must never outlive the window that started it.
    processorRef.finishPendingEdits();
}

void JangleboltEditor::resized()
{
    genericView.setBounds (getLocalBounds());
}
