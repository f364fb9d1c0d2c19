/*
 * Decides from the arguments alone whether the program should answer on the terminal instead of
 * opening its window. It prints nothing itself: the answer carries the text, the output stream and
 * the exit code for the caller to use.
 */
#include "shells/StandaloneCommandLine.h"

namespace janglebolt
{

namespace
{
    juce::String usageText()
    {
        // The exit statuses listed at the end must match the codes returned by answerCommandLine.
        return "usage: janglebolt [--help | --version]\n"
               "\n"
               "Plays the Janglebolt contact-distortion effect live from the audio device's input\n"
               "to its output, with the same editor as the plug-ins. The window's Options button\n"
               "chooses the audio device and saves or loads states.\n"
               "\n"
               "  -h, --help         print this summary and exit\n"
               "  --version          print the program's name and version and exit\n"
               "\n"
               "Exit status: 0 success, 1 usage error.\n";
    }
} // namespace

std::optional<CommandLineAnswer> answerCommandLine (const juce::StringArray& arguments,
                                                   const juce::String& name,
                                                   const juce::String& version)
{
    // The first non-empty argument settles the answer, so "--version --help" prints the version.
    // Empty arguments are skipped, and matching is case-sensitive.
    for (const auto& argument : arguments)
    {
        if (argument == "--help" || argument == "-h")
            return CommandLineAnswer { usageText(), false, 0 };

        if (argument == "--version")
            return CommandLineAnswer { name + " " + version + "\n", false, 0 };

        // Desktop launchers pass nothing; anything else is a typing mistake
        // that should not silently open the window.
        if (argument.isNotEmpty())
            return CommandLineAnswer { "janglebolt: unknown argument " + argument.quoted()
                                           + "\nTry 'janglebolt --help'.\n",
                                       true,
                                       1 };
    }

    // Reached with no arguments or only empty ones; the caller then starts normally.
    return std::nullopt;
}

} // namespace janglebolt
