/*
 * Pins down how text is turned into doubles, integers and switches. Ordinary text is read next to
 * juce::String as a yardstick, then extreme text is checked against fixed results, and last the
 * same kinds of value are read through ValueTree properties with a fallback.
 */
#include "state/UntrustedNumbers.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace janglebolt;

TEST (UntrustedNumbers, ReadLikeTheFrameworkWhereTheFrameworkIsSafe)
{
    struct Case
    {
        const char* text;
        double number;
        int integer;
    };
    // Leading spaces and a plus sign are accepted, text after the number is ignored, and text
    // without a number gives 0. The integer reader stops at the first character that is not a
    // digit, so "1e3" is 1000 as a double but 1 as an integer.
    const Case cases[] = {
        { "0.25", 0.25, 0 },       { "  -3.5", -3.5, -3 },     { "+7", 7.0, 7 },
        { "12abc", 12.0, 12 },     { "abc", 0.0, 0 },          { "", 0.0, 0 },
        { "1e3", 1000.0, 1 },      { ".5", 0.5, 0 },           { "1800", 1800.0, 1800 },
        { "-0.000001", -1e-6, 0 }, { "0.333333343267", 0.333333343267, 0 },
    };

    for (const auto& c : cases)
    {
        EXPECT_DOUBLE_EQ (readUntrustedDouble (c.text), c.number) << c.text;
        EXPECT_EQ (readUntrustedInt (c.text), c.integer) << c.text;
        // Where the framework's own reading is well defined, the two agree.
        EXPECT_DOUBLE_EQ (readUntrustedDouble (c.text), juce::String (c.text).getDoubleValue()) << c.text;
        EXPECT_EQ (readUntrustedInt (c.text), juce::String (c.text).getIntValue()) << c.text;
    }
}

TEST (UntrustedNumbers, HugeExponentsAndDigitRunsDoNotOverflow)
{
    // Found by fuzzing a preset file: the framework's reader overflows an int here.
    EXPECT_TRUE (std::isnan (readUntrustedDouble ("0.159e9999964237213")));
    // An exponent too large to hold gives NaN rather than an infinity, also for a negative number.
    EXPECT_TRUE (std::isnan (readUntrustedDouble ("-1e999999999999")));
    // The words read as the framework reads them, so range checks refuse them.
    EXPECT_TRUE (std::isnan (readUntrustedDouble ("nan")));
    // Infinity can be compared with EXPECT_EQ, whereas NaN never equals itself and needs
    // std::isnan.
    EXPECT_EQ (readUntrustedDouble ("-inf"), -std::numeric_limits<double>::infinity());
    // Integers beyond the range stop at the nearest limit instead of wrapping round.
    EXPECT_EQ (readUntrustedInt ("99999999999999999999"), std::numeric_limits<int>::max());
    EXPECT_EQ (readUntrustedInt ("-99999999999999999999"), std::numeric_limits<int>::min());
}

TEST (UntrustedNumbers, PropertiesFallBackOnlyWhenAbsent)
{
    juce::ValueTree tree ("T");
    tree.setProperty ("text", "42", nullptr);
    tree.setProperty ("number", 2.5, nullptr);
    tree.setProperty ("huge", "1e99999999999", nullptr);
    tree.setProperty ("on", "true", nullptr);
    tree.setProperty ("off", "0", nullptr);

    EXPECT_EQ (readIntegerProperty (tree, "text", -1), 42);
    EXPECT_EQ (readIntegerProperty (tree, "missing", -1), -1);
    EXPECT_DOUBLE_EQ (readNumberProperty (tree, "number", 0.0), 2.5);
    // The property exists, so its unusable number comes back as NaN and not as the fallback 0.0.
    EXPECT_TRUE (std::isnan (readNumberProperty (tree, "huge", 0.0)));
    // For the present properties the fallback is the opposite of the expected result, so a reader
    // that returned it by mistake would fail. The "42" in "text" counts as on.
    EXPECT_TRUE (readSwitchProperty (tree, "on", false));
    EXPECT_FALSE (readSwitchProperty (tree, "off", true));
    EXPECT_TRUE (readSwitchProperty (tree, "missing", true));
    EXPECT_TRUE (readSwitchProperty (tree, "text", false));
}
