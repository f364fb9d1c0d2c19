#pragma once

#include <juce_core/juce_core.h>

namespace janglebolt::render
{

/** The program's arguments, without its own name, as Unicode text.
    On Windows the char arguments main() receives are in the ANSI code page,
    which cannot spell most file names (a Greek or Japanese folder name on a
    Western system turns into question marks); the wide command line holds
    them exactly. */
juce::StringArray programArguments (int argc, char** argv);

/** For the life of the object, the console shows what the program prints:
    on Windows its output code page is UTF-8 (we print paths and preset names
    as UTF-8) and standard error understands the escape sequence that erases
    the progress bar. Both are put back on exit, since the console outlives
    the program. Elsewhere it does nothing. */
class ConsoleSession
{
public:
    ConsoleSession();
    ~ConsoleSession();

    /** True when standard error is an interactive console or terminal, not a
        file, a pipe or the null device. */
    bool errorIsTerminal() const { return errorTerminal; }

private:
    bool errorTerminal = false;
    unsigned int previousOutputCodePage = 0;
    unsigned long previousErrorMode = 0;
    bool errorModeChanged = false;

    JUCE_DECLARE_NON_COPYABLE (ConsoleSession)
};

} // namespace janglebolt::render
