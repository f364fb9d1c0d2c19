#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class JangleboltProcessor;

/** The plug-in's editor window. Until the custom panel exists it shows the
    framework's generic view of the parameters. */
class JangleboltEditor final : public juce::AudioProcessorEditor
{
public:
    explicit JangleboltEditor (JangleboltProcessor& processorToEdit);
    ~JangleboltEditor() override;

    void resized() override;

private:
    JangleboltProcessor& processorRef;
    juce::GenericAudioProcessorEditor genericView;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (JangleboltEditor)
};
