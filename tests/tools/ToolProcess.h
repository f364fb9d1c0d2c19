#pragma once

// Runs one of our command-line tools as a separate process, the way a user
// or a script would, and collects what it printed.

#include <juce_core/juce_core.h>

namespace tooltest
{
struct ToolRun
{
    int exitCode = -1;
    juce::String output;
};

inline ToolRun runProgram (const juce::String& program, const juce::StringArray& arguments)
{
    juce::StringArray command { program };
    command.addArray (arguments);
    juce::ChildProcess process;
    ToolRun run;
    if (! process.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return run;
    run.output = process.readAllProcessOutput();
    process.waitForProcessToFinish (60000);
    run.exitCode = (int) process.getExitCode();
    return run;
}
} // namespace tooltest
