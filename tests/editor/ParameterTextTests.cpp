/*
 * Pins both directions of the value box text: formatParameterText turns a parameter id and a plain
 * value into text, and parseParameterText turns typed text back into a value. The id decides the
 * unit and scaling, so the same number reads differently for different parameters.
 */
#include "editor/ParameterText.h"

#include <gtest/gtest.h>

TEST (ParameterText, ValueBoxTexts)
{
    struct Case
    {
        const char* id;
        double value;
        const char* text;
    };
    // Frequencies change to kHz with two decimals at 1000, so 999.5 stays in Hz. Long fractions
    // are rounded to four decimals, as in 30.1235. The plus sign depends on the value before
    // rounding: 0.04 gives "+0.0 dB", but exactly 0 has no sign.
    for (const auto& c : { Case{ "triggerLow", 80.0, "80 Hz" },
                           Case{ "triggerLow", 999.5, "999.5 Hz" },
                           Case{ "triggerHigh", 1000.0, "1.00 kHz" },
                           Case{ "triggerHigh", 12000.0, "12.00 kHz" },
                           Case{ "triggerHigh", 18000.0, "18.00 kHz" },
                           Case{ "triggerLow", 30.123456, "30.1235 Hz" },
                           Case{ "decay", 420.0, "420 ms" },
                           Case{ "decay", 12.5, "12.5 ms" },
                           Case{ "output", 0.0, "0.0 dB" },
                           Case{ "output", 3.0, "+3.0 dB" },
                           Case{ "output", -24.0, "-24.0 dB" },
                           Case{ "sensitivity", -6.0, "-6.0 dB" },
                           Case{ "sensitivity", 0.04, "+0.0 dB" },
                           Case{ "mix", 0.35, "35%" },
                           Case{ "contact", 0.64, "64%" },
                           Case{ "tone", 0.123456789, "12.3457%" },
                           Case{ "weight", 0.0, "0%" } })
        EXPECT_EQ (formatParameterText (c.id, c.value), c.text) << c.id << " " << c.value;
}

TEST (ParameterText, TypedInputs)
{
    struct Case
    {
        const char* id;
        const char* text;
        double value;
    };
    // A k in either case multiplies by 1000, so "2.5K" is 2500, and a bare number is taken in the
    // parameter's displayed unit: "50" for mix means 50% and gives 0.5. Text without a number
    // gives 0, and so does "1e999", which is too large for a double and must not come back as
    // infinity.
    for (const auto& c : { Case{ "triggerLow", "2.5k", 2500.0 },
                           Case{ "triggerLow", "2.5 kHz", 2500.0 },
                           Case{ "triggerLow", "2.5K", 2500.0 },
                           Case{ "triggerLow", "400", 400.0 },
                           Case{ "triggerHigh", "  12.00 kHz", 12000.0 },
                           Case{ "triggerHigh", "kHz", 0.0 },
                           Case{ "triggerHigh", "1e3 Hz", 1000.0 },
                           Case{ "decay", "420 ms", 420.0 },
                           Case{ "output", "+3.0 dB", 3.0 },
                           Case{ "sensitivity", "-6", -6.0 },
                           Case{ "mix", "50", 0.5 },
                           Case{ "mix", "35%", 0.35 },
                           Case{ "contact", "loud", 0.0 },
                           Case{ "contact", "1e999", 0.0 } })
        EXPECT_NEAR (parseParameterText (c.id, c.text), c.value, 1e-9) << c.id << " '" << c.text << "'";
}
