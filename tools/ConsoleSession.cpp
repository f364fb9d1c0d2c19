/*
 * Reads the command line and prepares the console for UTF-8 output, with one implementation for
 * Windows and one for other systems. On Windows the constructor records the settings it is about
 * to change and the destructor uses those records to put them back.
 */
#include "ConsoleSession.h"

#if JUCE_WINDOWS
 #include <windows.h>
 #include <shellapi.h>
#else
 #include <unistd.h>
#endif

namespace janglebolt::render
{

#if JUCE_WINDOWS

juce::StringArray programArguments (int, char**)
{
    juce::StringArray arguments;
    int count = 0;
    if (auto** wide = CommandLineToArgvW (GetCommandLineW(), &count))
    {
        for (int i = 1; i < count; ++i)
            arguments.add (juce::String (wide[i]));
        // The argument array is a single allocation, so one call frees all of it.
        LocalFree (wide);
    }
    return arguments;
}

ConsoleSession::ConsoleSession()
{
    DWORD mode = 0;
    const auto error = GetStdHandle (STD_ERROR_HANDLE);
    errorTerminal = GetConsoleMode (error, &mode) != 0;
    // The mode is recorded only when the flag has to be added; a console that already has it is
    // left alone.
    if (errorTerminal && (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) == 0)
    {
        previousErrorMode = mode;
        errorModeChanged = SetConsoleMode (error, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
    }

    // Zero means there is no code page to read, so none is set or restored.
    previousOutputCodePage = GetConsoleOutputCP();
    if (previousOutputCodePage != 0 && previousOutputCodePage != CP_UTF8)
        SetConsoleOutputCP (CP_UTF8);
}

ConsoleSession::~ConsoleSession()
{
    if (previousOutputCodePage != 0 && previousOutputCodePage != CP_UTF8)
        SetConsoleOutputCP (previousOutputCodePage);
    if (errorModeChanged)
        SetConsoleMode (GetStdHandle (STD_ERROR_HANDLE), (DWORD) previousErrorMode);
}

#else

juce::StringArray programArguments (int argc, char** argv)
{
    juce::StringArray arguments;
    for (int i = 1; i < argc; ++i)
        arguments.add (juce::String::fromUTF8 (argv[i]));
    return arguments;
}

ConsoleSession::ConsoleSession()
    : errorTerminal (isatty (STDERR_FILENO) != 0)
{
}

ConsoleSession::~ConsoleSession() = default;

#endif

} // namespace janglebolt::render
