#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace janglebolt
{

/** What the program does with a command line that asks for information
    instead of the window: the text to print, where, and the exit status. */
struct CommandLineAnswer
{
    juce::String text;
    bool toStandardError = false;
    int exitCode = 0;
};

/** Answers --help and --version, and refuses unknown options with a usage
    hint; returns nothing when the program should start normally. */
std::optional<CommandLineAnswer> answerCommandLine (const juce::StringArray& arguments,
                                                   const juce::String& name,
                                                   const juce::String& version);

} // namespace janglebolt
