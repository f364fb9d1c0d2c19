/*
 * Turns the command line into a RenderOptions value or an error message with an exit code, and
 * holds the usage text. parseCommandLine walks the arguments once, checking each option's value as
 * it is met, and sets bare arguments aside. Only after the loop does it decide which form was
 * asked for and what the bare arguments mean, so options and paths may come in any order. Nothing
 * here opens a file; paths are only resolved against the current working directory.
 */
#include "RenderOptions.h"

#include "InputFormats.h"

#include "state/UntrustedNumbers.h"

namespace janglebolt::render
{

namespace
{
    // ParseResult::ok() tests only whether error is empty, so the message must never be empty, or
    // the failure would pass as success. The options start afresh here, so values parsed before
    // the error are dropped.
    ParseResult failure (const juce::String& message, int exitCode)
    {
        ParseResult result;
        result.error = message;
        result.exitCode = exitCode;
        return result;
    }

    // Accepts digits only, so a sign, a decimal point or empty text fails and the result is never
    // negative. On failure value keeps what it held.
    bool parseInteger (const juce::String& text, int& value)
    {
        const auto trimmed = text.trim();
        if (trimmed.isEmpty() || ! trimmed.containsOnly ("0123456789"))
            return false;
        // Nine digits reach at most 999999999, which fits a 32-bit int, so the conversion below
        // cannot overflow. Leading zeros count towards the nine.
        if (trimmed.length() > 9)
            return false;
        value = trimmed.getIntValue();
        return true;
    }
} // namespace

// The character check turns away words such as inf and nan before conversion, and the finite check
// covers the converted result. By then value has been written, so callers must go by the return
// value.
bool parseNumber (const juce::String& text, double& value)
{
    const auto trimmed = text.trim();
    if (trimmed.isEmpty() || ! trimmed.containsOnly ("0123456789.-+eE"))
        return false;
    value = janglebolt::readUntrustedDouble (trimmed);
    return std::isfinite (value);
}

juce::String usageText()
{
    // The defaults and exit codes quoted here are typed by hand: block 512, 32 bits and one job
    // per core mirror the initialisers in RenderOptions, and 0, 1 and 2 mirror ExitCode. Change
    // them together. Adjacent literals join before the + applies, so the juce::String in the
    // middle is what makes the concatenation work.
    return "usage: janglebolt-render INPUT OUTPUT [OPTION]...\n"
           "       janglebolt-render INPUT... --out-dir FOLDER [-j N] [OPTION]...\n"
           "       janglebolt-render --list-presets\n"
           "\n"
           "Runs the Janglebolt processor offline over a " + juce::String (inputFormatNames) + " file (mono or stereo)\n"
           "and writes a WAV file at the input's rate and channel count.\n"
           "\n"
           "Batch form: each INPUT is a file or a folder of audio files; every file is rendered\n"
           "with the same options into FOLDER under its own name with the extension .wav, and\n"
           "one JSON line per file is printed on stdout. A file that fails is reported and the\n"
           "others still render.\n"
           "  --out-dir FOLDER   where the batch writes (created if missing)\n"
           "  -j, --jobs N       files rendered at once (default: the number of processor cores)\n"
           "\n"
           "Options:\n"
           "  --set ID=VALUE     set a parameter in plain units (repeatable); choices take an index\n"
           "                     or a name (material=Paper), switches take 0/1/on/off\n"
           "  --block N          host block size (default 512)\n"
           "  --bypassed         process through the host-bypass path\n"
           "  --listen           hold Listen for the whole file\n"
           "  --raw              write what the processor produced, without latency compensation\n"
           "  --tail SECONDS     append silence so the ringing can finish\n"
           "  --bits 16|24|32    output sample format (32 = float, the default)\n"
           "  --json             print a JSON summary on stdout\n"
           "  --accept-damaged   render a damaged input (one that holds less than its header\n"
           "                     announces) as far as it goes instead of refusing it\n"
           "  --preset NAME|FILE load a factory preset by name or a .janglebolt preset file\n"
           "  --state FILE       restore a saved plug-in state first\n"
           "  --save-state FILE  write the plug-in state after all options are applied\n"
           "  --save-preset FILE write a preset file after all options are applied\n"
           "  --list-presets     print the factory presets, then the user presets\n"
           "  --version          print the renderer's name and version and exit\n"
           "  -h, --help         print this summary and exit\n"
           "\n"
           "Only the audio a file holds is rendered: a file cut short or whose header announces\n"
           "more than it holds is reported as damaged and refused (exit status 2).\n"
           "\n"
           "Exit status: 0 success, 1 usage error, 2 input, option or output failure,\n"
           "a damaged input among them (in a batch: 2 when any file failed).\n";
}

ParseResult parseCommandLine (const juce::StringArray& arguments)
{
    ParseResult result;
    auto& options = result.options;
    // Bare arguments wait here because --out-dir may still follow them: "a.wav b.wav" is an input
    // and an output, but with --out-dir later on the line both are inputs.
    juce::StringArray positional;

    for (int i = 0; i < arguments.size(); ++i)
    {
        const auto& argument = arguments[i];

        // Moves i forward so that the loop does not read the value as an argument of its own. The
        // value is taken even if it begins with a dash, so "--tail -1" reaches the range check
        // instead of being reported as an unknown option. The reference argument still names the
        // option afterwards, which the messages below rely on.
        const auto nextValue = [&] (juce::String& value) {
            if (i + 1 >= arguments.size())
                return false;
            value = arguments[++i];
            return true;
        };

        juce::String value;

        if (argument == "--help" || argument == "-h")
        {
            options.help = true;
        }
        else if (argument == "--version")
        {
            options.version = true;
        }
        else if (argument == "--set")
        {
            // The split is at the first equals sign, so "a=b=c" gives the ID "a" and the value
            // "b=c". An empty value is let through here; whether the ID and value suit the
            // processor is settled when the options are applied.
            if (! nextValue (value) || ! value.containsChar ('=') || value.upToFirstOccurrenceOf ("=", false, false).isEmpty())
                return failure ("--set needs ID=VALUE", exitUsage);
            options.settings.push_back ({ value.upToFirstOccurrenceOf ("=", false, false).trim(),
                                          value.fromFirstOccurrenceOf ("=", false, false).trim() });
        }
        else if (argument == "--block")
        {
            // The shift binds tighter than the comparison, so the upper limit is 1 << 20 =
            // 1048576, itself allowed.
            if (! nextValue (value) || ! parseInteger (value, options.blockSize) || options.blockSize < 1 || options.blockSize > 1 << 20)
                return failure ("--block needs a whole number of samples from 1 to 1048576", exitUsage);
        }
        else if (argument == "--bits")
        {
            if (! nextValue (value) || ! parseInteger (value, options.bits)
                || (options.bits != 16 && options.bits != 24 && options.bits != 32))
                return failure ("--bits must be 16, 24 or 32", exitUsage);
        }
        else if (argument == "--tail")
        {
            // Both ends are allowed. parseNumber has already refused non-finite values, for which
            // these comparisons could not be relied on.
            if (! nextValue (value) || ! parseNumber (value, options.tailSeconds) || options.tailSeconds < 0.0 || options.tailSeconds > 3600.0)
                return failure ("--tail needs a number of seconds from 0 to 3600", exitUsage);
        }
        else if (argument == "--preset")
        {
            if (! nextValue (value) || value.isEmpty())
                return failure ("--preset needs a factory preset name or a preset file", exitUsage);
            options.preset = value;
        }
        else if (argument == "--state" || argument == "--save-state" || argument == "--save-preset")
        {
            if (! nextValue (value) || value.isEmpty())
                return failure (argument + " needs a file", exitUsage);
            const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (value);
            if (argument == "--state")
                options.state = file;
            else if (argument == "--save-state")
                options.saveState = file;
            else
                options.savePreset = file;
        }
        else if (argument == "--out-dir")
        {
            if (! nextValue (value) || value.isEmpty())
                return failure ("--out-dir needs a folder", exitUsage);
            options.outputFolder = juce::File::getCurrentWorkingDirectory().getChildFile (value);
        }
        else if (argument == "-j" || argument == "--jobs")
        {
            // Zero is refused so that options.jobs == 0 keeps meaning that -j was not given, which
            // the check after the loop and the one-per-core default depend on.
            if (! nextValue (value) || ! parseInteger (value, options.jobs) || options.jobs < 1 || options.jobs > maximumJobs)
                return failure (argument + " needs a whole number of files from 1 to " + juce::String (maximumJobs), exitUsage);
        }
        else if (argument == "--bypassed")
            options.bypassed = true;
        else if (argument == "--listen")
            options.listen = true;
        else if (argument == "--raw")
            options.raw = true;
        else if (argument == "--json")
            options.json = true;
        else if (argument == "--accept-damaged")
            options.acceptDamaged = true;
        else if (argument == "--list-presets")
            options.listPresets = true;
        else if (argument.startsWith ("-") && argument != "-")
            return failure ("unknown option " + argument, exitFailure);
        else
            positional.add (argument);
    }

    // Help and version need no paths, so they return before the positional checks. A bad option
    // elsewhere on the line has already failed inside the loop.
    if (options.help || options.version)
        return result;

    // A listing on its own is complete without paths. With paths or --out-dir it falls through,
    // and the render is checked as usual.
    if (options.listPresets && positional.isEmpty() && ! options.isBatch())
        return result;

    if (options.isBatch())
    {
        if (positional.isEmpty())
            return failure ("--out-dir needs at least one INPUT file or folder", exitUsage);

        // getChildFile returns an absolute path as it is and resolves a relative one against the
        // working directory. In the batch form input and output stay unset, and inputs and
        // outputFolder carry the paths.
        for (const auto& path : positional)
            options.inputs.push_back (juce::File::getCurrentWorkingDirectory().getChildFile (path));

        return result;
    }

    // Any non-zero value means -j was given, which has no meaning for a single file.
    if (options.jobs != 0)
        return failure ("-j renders a batch: give the inputs and --out-dir FOLDER", exitUsage);

    if (positional.size() != 2)
        return failure ("expected INPUT and OUTPUT", exitUsage);

    options.input = juce::File::getCurrentWorkingDirectory().getChildFile (positional[0]);
    options.output = juce::File::getCurrentWorkingDirectory().getChildFile (positional[1]);

    // Compared after both are resolved, so "a.wav" and its full path count as the same file.
    if (options.input == options.output)
        return failure ("OUTPUT must not be the INPUT file", exitUsage);

    return result;
}

} // namespace janglebolt::render
