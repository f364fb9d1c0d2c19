/*
 * Hands argument lists straight to parseCommandLine, without starting the renderer, and checks the
 * options, error text and exit code that come back. The lists hold only what would follow the
 * program name. No test here creates the files it names, so a good command line must parse whether
 * or not they exist. Fixed argument lists go through parse(); the table-driven tests build their
 * own juce::StringArray, because a std::vector cannot be turned into the std::initializer_list
 * that parse() takes.
 */
#include "RenderOptions.h"

#include <gtest/gtest.h>

using namespace janglebolt::render;

namespace
{
ParseResult parse (std::initializer_list<const char*> arguments)
{
    juce::StringArray list;
    for (auto* argument : arguments)
        list.add (argument);
    return parseCommandLine (list);
}
} // namespace

TEST (RenderOptions, ReadsEveryOption)
{
    const auto result = parse ({ "in.wav", "out.wav", "--set", "material=Paper", "--set", "decay=900", "--block", "64",
                                 "--bypassed", "--listen", "--raw", "--tail", "1.5", "--bits", "24", "--json" });
    ASSERT_TRUE (result.ok()) << result.error;
    const auto& o = result.options;
    EXPECT_EQ (o.input.getFileName(), juce::String ("in.wav"));
    EXPECT_EQ (o.output.getFileName(), juce::String ("out.wav"));
    // Both --set options must be kept, in the order given. This is an ASSERT because the next
    // lines index into settings.
    ASSERT_EQ (o.settings.size(), 2u);
    EXPECT_EQ (o.settings[0].id, juce::String ("material"));
    EXPECT_EQ (o.settings[0].valueText, juce::String ("Paper"));
    EXPECT_EQ (o.blockSize, 64);
    EXPECT_TRUE (o.bypassed && o.listen && o.raw && o.json);
    EXPECT_DOUBLE_EQ (o.tailSeconds, 1.5);
    EXPECT_EQ (o.bits, 24);
}

TEST (RenderOptions, DefaultsMatchAHostAtFiveTwelve)
{
    const auto result = parse ({ "a.wav", "b.wav" });
    ASSERT_TRUE (result.ok());
    EXPECT_EQ (result.options.blockSize, 512);
    EXPECT_EQ (result.options.bits, 32);
    EXPECT_FALSE (result.options.raw);
}

TEST (RenderOptions, VersionNeedsNoFiles)
{
    // Machines sharing a batch ask for the version alone, and alongside
    // other options it still wins, as --help does.
    for (const auto& arguments : { std::vector<const char*> { "--version" },
                                   std::vector<const char*> { "--version", "--set", "mix=0.5" },
                                   std::vector<const char*> { "a.wav", "--version" } })
    {
        juce::StringArray list;
        for (auto* argument : arguments)
            list.add (argument);
        // In the last case a.wav stands alone, which RejectsBadCommandLines expects to be refused.
        // --version therefore has to win before the number of files is judged.
        const auto result = parseCommandLine (list);
        ASSERT_TRUE (result.ok()) << result.error;
        EXPECT_TRUE (result.options.version);
        EXPECT_FALSE (result.options.help);
    }
}

TEST (RenderOptions, RejectsBadCommandLines)
{
    struct Case
    {
        std::vector<const char*> arguments;
        int exitCode;
    };
    // Each row breaks one rule, so a failure points at that rule. "12x" must not pass as 12, "nan"
    // must not slip through the range check on the tail, and a.wav given twice would make the
    // output overwrite its input. -j is refused without --out-dir, even with a good count. An
    // unknown option is the one row that expects exitFailure.
    const Case cases[] = {
        { { "only-input.wav" }, exitUsage },
        { { "a.wav", "b.wav", "c.wav" }, exitUsage },
        { { "a.wav", "b.wav", "--block" }, exitUsage },
        { { "a.wav", "b.wav", "--block", "0" }, exitUsage },
        { { "a.wav", "b.wav", "--block", "12x" }, exitUsage },
        { { "a.wav", "b.wav", "--bits", "20" }, exitUsage },
        { { "a.wav", "b.wav", "--tail", "-1" }, exitUsage },
        { { "a.wav", "b.wav", "--tail", "nan" }, exitUsage },
        { { "a.wav", "b.wav", "--set", "contact" }, exitUsage },
        { { "a.wav", "a.wav" }, exitUsage },
        { { "a.wav", "b.wav", "--frobnicate" }, exitFailure },
        { { "a.wav", "--out-dir" }, exitUsage },
        { { "--out-dir", "rendered" }, exitUsage },
        { { "a.wav", "b.wav", "-j", "2" }, exitUsage },
        { { "a.wav", "--out-dir", "rendered", "-j", "0" }, exitUsage },
        { { "a.wav", "--out-dir", "rendered", "-j", "two" }, exitUsage },
        { { "a.wav", "--out-dir", "rendered", "--jobs", "257" }, exitUsage },
    };

    for (const auto& c : cases)
    {
        juce::StringArray list;
        for (auto* argument : c.arguments)
            list.add (argument);
        const auto result = parseCommandLine (list);
        EXPECT_FALSE (result.ok()) << list.joinIntoString (" ");
        EXPECT_EQ (result.exitCode, c.exitCode) << list.joinIntoString (" ");
    }
}

TEST (RenderOptions, BatchFormTakesEveryPositionalAsAnInput)
{
    // Three positionals would be an error in the two-file form, but --out-dir makes each of them
    // an input. c.flac comes after the options to show that positionals need not stand together.
    const auto result = parse ({ "a.wav", "takes", "--out-dir", "rendered", "-j", "3", "c.flac", "--set", "mix=1" });
    ASSERT_TRUE (result.ok()) << result.error;
    const auto& o = result.options;
    ASSERT_TRUE (o.isBatch());
    ASSERT_EQ (o.inputs.size(), 3u);
    EXPECT_EQ (o.inputs[1].getFileName(), juce::String ("takes"));
    EXPECT_EQ (o.inputs[2].getFileName(), juce::String ("c.flac"));
    EXPECT_EQ (o.outputFolder->getFileName(), juce::String ("rendered"));
    EXPECT_EQ (o.jobs, 3);
    ASSERT_EQ (o.settings.size(), 1u);

    // Without -j the batch uses every core.
    EXPECT_EQ (parse ({ "a.wav", "--out-dir", "rendered" }).options.jobs, 0);
}
