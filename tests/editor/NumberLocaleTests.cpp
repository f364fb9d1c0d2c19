// Value boxes read and write the same text whatever locale the host process
// has switched on: "999.5 Hz", never "999,5 Hz", which would read back as 999.

#include "CommaLocale.h"
#include "EditorTestSupport.h"

#include "editor/ParameterText.h"

#include <cstdio>

using editortest::control;
using editortest::OpenEditor;

TEST_F (CommaLocale, ValueBoxTextsKeepTheirDecimalPointAndReadBack)
{
    switchCppLocaleToo();
    char probe[16];
    // Proves that printf-style formatting really writes a comma here; under a point locale the
    // cases below would pass without testing anything.
    std::snprintf (probe, sizeof (probe), "%.1f", 0.5);
    ASSERT_STREQ (probe, "0,5") << "the comma locale is not in force";

    struct Case
    {
        const char* id;
        double value;
        const char* text;
    };
    for (const auto& c : { Case{ "triggerLow", 999.5, "999.5 Hz" },
                           Case{ "triggerHigh", 12000.0, "12.00 kHz" },
                           Case{ "triggerHigh", 2550.0, "2.55 kHz" },
                           Case{ "output", 3.0, "+3.0 dB" },
                           Case{ "sensitivity", -6.5, "-6.5 dB" },
                           Case{ "decay", 12.5, "12.5 ms" },
                           Case{ "decay", 1234.5, "1234.5 ms" },
                           Case{ "tone", 0.123456789, "12.3457%" } })
    {
        const auto text = formatParameterText (c.id, c.value);
        EXPECT_EQ (text, c.text) << c.id;
        // The tolerance grows with the value, yet stays tight enough to catch a lost fraction: for
        // 999.5 it is about 0.1, while reading 999 would be 0.5 off. The tone case needs some
        // slack because its text is rounded to 12.3457%.
        EXPECT_NEAR (parseParameterText (c.id, text), c.value, 1e-4 * std::max (1.0, c.value)) << c.id << " " << text;
    }
}

TEST_F (CommaLocale, PanelTextsKeepTheirDecimalPoint)
{
    // Switched before the editor opens, so the texts made while it is being built are under the
    // comma locale too.
    switchCppLocaleToo();
    OpenEditor open;
    auto& panel = open.panel();

    // The shown text typed back into the box gives the value it shows.
    open.processor.setParameterValue ("triggerLow", 999.5f);
    // The slider takes over the processor's value in this refresh, so it must come between setting
    // the parameter and reading the box.
    panel.refreshFromProcessor();
    auto& box = panel.findNamedSlider ("triggerLow")->slider;
    const auto shown = box.getTextFromValue (box.getValue());
    EXPECT_EQ (shown, "999.5 Hz");
    EXPECT_NEAR (box.getValueFromText (shown), 999.5, 0.01);

    // Written straight into the processor's atomic; the button text follows at the next refresh.
    open.processor.autoGainDb.store (2.5f);
    panel.refreshFromProcessor();
    EXPECT_EQ (control<juce::TextButton> (panel, "Auto Gain").getButtonText(), "Auto Gain +2.5 dB");
}
