// Saved states and preset files are written and read with a decimal point
// whatever locale the host process has switched the C library to.

#include "CommaLocale.h"
#include "StateTestSupport.h"

#include "state/PresetFiles.h"

TEST_F (CommaLocale, SavedStatesAndPresetFilesKeepEveryValue)
{
    JangleboltProcessor source;
    source.setParameterValue ("decay", 1234.5f);
    source.setParameterValue ("tone", 0.123f);
    source.setParameterValue ("mix", 0.8125f);

    juce::TemporaryFile preset (".janglebolt");
    ASSERT_TRUE (source.savePresetFile (preset.getFile()).wasOk());
    const auto text = preset.getFile().loadFileAsString();
    EXPECT_FALSE (text.containsAnyOf (",")) << text;

    JangleboltProcessor fromPreset;
    ASSERT_TRUE (fromPreset.loadPresetFile (preset.getFile()).wasOk());
    JangleboltProcessor fromState;
    statetest::restoreState (fromState, statetest::saveState (source));

    for (const auto* id : { "decay", "tone", "mix" })
    {
        EXPECT_FLOAT_EQ (fromPreset.getParameterValue (id), source.getParameterValue (id)) << id << " from the preset";
        EXPECT_FLOAT_EQ (fromState.getParameterValue (id), source.getParameterValue (id)) << id << " from the state";
    }
}
