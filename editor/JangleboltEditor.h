#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class JangleboltProcessor;
class JangleboltPanel;

/** The editor window: one fixed 1200 x 840 panel scaled as a whole to the
    window, whose size is kept in the processor for the next time. */
class JangleboltEditor final : public juce::AudioProcessorEditor
{
public:
    static constexpr int baseWidth = 1200;
    static constexpr int baseHeight = 840;
    static constexpr int minimumWidth = 900;
    static constexpr int minimumHeight = 630;
    static constexpr int maximumWidth = 1800;
    static constexpr int maximumHeight = 1260;
    static constexpr double aspectRatio = 1.4285714285714286;

    /** An empty folder means the standard User Presets folder. */
    explicit JangleboltEditor (JangleboltProcessor& processorToEdit, const juce::File& userPresetsFolder = {});
    ~JangleboltEditor() override;

    void resized() override;

    JangleboltPanel& getPanel() noexcept { return *panel; }

private:
    JangleboltProcessor& processorRef;
    std::unique_ptr<JangleboltPanel> panel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (JangleboltEditor)
};
