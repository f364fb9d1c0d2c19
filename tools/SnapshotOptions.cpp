/*
 * Turns the snapshot tool's command line into a set of options or an error, and maps panel regions
 * to window pixels. One pass over the arguments fills the options, with small helpers checking
 * whole numbers and regions, and the first bad argument ends the pass with a message and an exit
 * code. The check for a single output file comes after the pass, so that name may stand anywhere
 * among the options. Paths are resolved against the working directory but not opened here.
 */
#include "SnapshotOptions.h"

namespace janglebolt::snapshot
{

namespace
{
    // Builds a fresh result, so options read before the error are dropped and the caller sees only
    // defaults beside the message. The message must not be empty, because ok() judges success by
    // the error text alone and not by the exit code.
    ParseResult failure (const juce::String& message, int exitCode)
    {
        ParseResult result;
        result.error = message;
        result.exitCode = exitCode;
        return result;
    }

    // Leaves value untouched when it returns false, so callers must test the result before using
    // it.
    bool parseWholeNumber (const juce::String& text, int& value)
    {
        double number = 0.0;
        // Comparing with floor turns away fractions such as 2.5, and also not-a-number, which
        // equals nothing. The limit of one million turns away infinities and keeps the cast below
        // within an int. It also lets parseRegion add a position and a size without overflow.
        if (!render::parseNumber (text, number) || number != std::floor (number) || std::abs (number) > 1.0e6)
            return false;
        value = (int)number;
        return true;
    }

    /** X,Y,W,H in whole logical pixels, lying wholly inside the panel. */
    std::optional<juce::Rectangle<int>> parseRegion (const juce::String& text)
    {
        juce::StringArray fields;
        // The empty last argument means no quote characters, so each comma splits. Empty fields
        // are kept and counted: "0,0,,5" still gives four fields and is left to the number check.
        fields.addTokens (text, ",", {});
        if (fields.size() != 4)
            return std::nullopt;

        int numbers[4] = {};
        for (int i = 0; i < 4; ++i)
            if (!parseWholeNumber (fields[i], numbers[i]))
                return std::nullopt;

        const juce::Rectangle<int> region (numbers[0], numbers[1], numbers[2], numbers[3]);
        const juce::Rectangle<int> panel (0, 0, 1200, 840);
        // The size test is needed beside contains(), which compares edges only and would accept a
        // region of zero or negative size. Touching the far edge is allowed: 1100,800,100,40 ends
        // at 1200 and 840 and passes, while 1101,800,100,40 ends at 1201 and fails.
        if (numbers[2] < 1 || numbers[3] < 1 || !panel.contains (region))
            return std::nullopt;
        return region;
    }
} // namespace

// The ranges, the --edit IDs and the exit codes are written out by hand here. A change to the
// checks in parseCommandLine or to editableValueIds has to be repeated in this text.
juce::String usageText()
{
    return "usage: janglebolt-snapshot OUT.png [--state FILE] [--preset NAME|FILE] [--set ID=VALUE]...\n"
           "                           [--palette 0-5] [--scale 0.75-1.5 | --width 900-1800]\n"
           "                           [--region X,Y,W,H] [--input AUDIO] [--reduced-motion]\n"
           "                           [--about] [--menu settings|presets] [--edit ID] [--listen]\n"
           "                           [--focus CONTROL]\n"
           "                           [--user-presets FOLDER] [--json]\n"
           "\n"
           "Draws the Janglebolt editor without a display and writes it as a PNG.\n"
           "\n"
           "  --state FILE       restore a saved plug-in state first\n"
           "  --preset NAME|FILE load a factory preset or a preset file\n"
           "  --set ID=VALUE     set a parameter in plain units (repeatable)\n"
           "  --palette N        colour palette 0 to 5 (default: the state's, else 0)\n"
           "  --scale S          window scale from 0.75 to 1.5 (default 1)\n"
           "  --width W          window width from 900 to 1800 pixels (height is 0.7 x W)\n"
           "  --region X,Y,W,H   write only this part of the panel, given in the panel's own\n"
           "                     1200 x 840 pixels and scaled with the window\n"
           "  --input AUDIO      play a WAV, AIFF or FLAC file through the processor first, so\n"
           "                     the meters and the contact display show the end of it\n"
           "  --reduced-motion   draw with Reduced Motion on\n"
           "  --about            draw the About card open over the panel\n"
           "  --menu NAME        draw the settings or the presets pop-up menu open\n"
           "  --edit ID          draw a slider's value box open for typing; ID is contact,\n"
           "                     tightness, weight, decay, sensitivity, tone, mix, output,\n"
           "                     triggerLow or triggerHigh\n"
           "  --listen           draw the Listen button held down\n"
           "  --focus CONTROL    draw the keyboard focus ring round the control with this\n"
           "                     name (Mix, Wood, Save, Contact display, ...)\n"
           "  --user-presets FOLDER\n"
           "                     the folder the presets menu lists as User Presets (default:\n"
           "                     the user's own User Presets folder)\n"
           "  --json             print the processor's display values the picture shows\n"
           "  -h, --help         print this summary and exit\n"
           "\n"
           "Exit status: 0 success, 1 usage error, 2 input, option or output failure.\n";
}

juce::Rectangle<int> regionInWindowPixels (juce::Rectangle<int> logicalRegion, int windowWidth)
{
    // One factor serves both axes, since the window keeps the panel's shape: a width of 900 gives
    // 0.75, and 840 logical pixels of height become 630.
    const auto scale = (double)windowWidth / 1200.0;
    const auto scaled = [scale] (int logical) { return juce::roundToInt (logical * scale); };
    // Edges are rounded, not sizes, so the same logical width can come out a pixel different by
    // position. At 0.75, X 3 with W 2 runs from 2.25 to 3.75, giving 2 to 4, while X 5 with W 2
    // runs from 3.75 to 5.25, giving 4 to 5.
    return juce::Rectangle<int>::leftTopRightBottom (scaled (logicalRegion.getX()),
                                                     scaled (logicalRegion.getY()),
                                                     scaled (logicalRegion.getRight()),
                                                     scaled (logicalRegion.getBottom()));
}

ParseResult parseCommandLine (const juce::StringArray& arguments)
{
    ParseResult result;
    auto& options = result.options;
    juce::StringArray positional;

    for (int i = 0; i < arguments.size(); ++i)
    {
        // This reference stays on the option's name after nextValue has moved i on, which the
        // shared --state and --input branch relies on when it tests the name again.
        const auto& argument = arguments[i];
        juce::String value;
        // Steps i past the value so that the loop does not read it again as an option or an output
        // name. It takes the next argument whatever it looks like, so a value may begin with a
        // dash. At the end of the list it returns false and leaves i alone.
        const auto nextValue = [&]
        {
            if (i + 1 >= arguments.size())
                return false;
            value = arguments[++i];
            return true;
        };

        if (argument == "--help" || argument == "-h")
        {
            options.help = true;
        }
        else if (argument == "--set")
        {
            if (!nextValue() || !value.containsChar ('=') || value.upToFirstOccurrenceOf ("=", false, false).isEmpty())
                return failure ("--set needs ID=VALUE", render::exitUsage);
            // Repeated settings are kept in the order given. The split is at the first equals
            // sign, so "a=b=c" gives the ID "a" and the value "b=c", and "mix=" passes on an empty
            // value. Whether the ID exists is not checked here.
            options.setup.settings.push_back ({ value.upToFirstOccurrenceOf ("=", false, false).trim(),
                                                value.fromFirstOccurrenceOf ("=", false, false).trim() });
        }
        else if (argument == "--preset")
        {
            if (!nextValue() || value.isEmpty())
                return failure ("--preset needs a factory preset name or a preset file", render::exitUsage);
            // Kept as plain text, because the choice between a factory name and a file is not made
            // here. A second --preset replaces the first.
            options.setup.preset = value;
        }
        else if (argument == "--state" || argument == "--input")
        {
            if (!nextValue() || value.isEmpty())
                return failure (argument + " needs a file", render::exitUsage);
            // getChildFile returns an absolute path as it is and resolves a relative one against
            // the working directory.
            const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (value);
            if (argument == "--state")
                options.setup.state = file;
            else
                options.input = file;
        }
        else if (argument == "--user-presets")
        {
            if (!nextValue() || value.isEmpty())
                return failure ("--user-presets needs a folder", render::exitUsage);
            options.userPresetsFolder = juce::File::getCurrentWorkingDirectory().getChildFile (value);
        }
        else if (argument == "--region")
        {
            // A missing value and a malformed region both end as an empty optional, so one message
            // covers the two.
            const auto region = nextValue() ? parseRegion (value) : std::nullopt;
            if (!region.has_value())
                return failure ("--region needs X,Y,W,H: whole pixels of the 1200 x 840 panel, W and H at least 1, "
                                "the whole region inside the panel",
                                render::exitUsage);
            options.region = region;
        }
        else if (argument == "--menu")
        {
            // The match is exact, including case, so "Settings" is refused. The message is built
            // from the same list and follows any change to it.
            if (!nextValue() || !menuNames.contains (value))
                return failure ("--menu needs " + menuNames.joinIntoString (" or "), render::exitUsage);
            options.menu = value;
        }
        else if (argument == "--edit")
        {
            if (!nextValue() || !editableValueIds.contains (value))
                return failure ("--edit needs one of " + editableValueIds.joinIntoString (", "), render::exitUsage);
            options.editedValue = value;
        }
        else if (argument == "--focus")
        {
            if (!nextValue() || value.isEmpty())
                return failure ("--focus needs a control's name, for example Mix", render::exitUsage);
            options.focusedControl = value;
        }
        else if (argument == "--listen")
        {
            options.listen = true;
        }
        else if (argument == "--palette")
        {
            int index = 0;
            if (!nextValue() || !parseWholeNumber (value, index) || index < 0 || index > 5)
                return failure ("--palette needs a palette number from 0 to 5", render::exitUsage);
            options.palette = index;
        }
        else if (argument == "--scale")
        {
            // The number is written straight into the options before its range is tested. That
            // does no harm, as failure() returns a new result and this one is discarded.
            if (!nextValue() || !render::parseNumber (value, options.scale) || options.scale < 0.75 ||
                options.scale > 1.5)
                return failure ("--scale needs a number from 0.75 to 1.5", render::exitUsage);
        }
        else if (argument == "--width")
        {
            int width = 0;
            if (!nextValue() || !parseWholeNumber (value, width) || width < 900 || width > 1800)
                return failure ("--width needs a whole number of pixels from 900 to 1800", render::exitUsage);
            options.width = width;
        }
        else if (argument == "--reduced-motion")
        {
            options.reducedMotion = true;
        }
        else if (argument == "--about")
        {
            options.about = true;
        }
        else if (argument == "--json")
        {
            options.json = true;
        }
        else if (argument.startsWith ("-") && argument.length() > 1)
        {
            // This test has to follow the known options, or it would catch them too. It keeps a
            // mistyped option from being taken as the output name. A lone "-" falls through as a
            // name, and a file whose name starts with a dash can be given as "./-x.png".
            return failure ("unknown option " + argument, render::exitUsage);
        }
        else
        {
            positional.add (argument);
        }
    }

    // Help waives the need for an output file, so output may still be unset when help is true. It
    // is looked at only after the loop, so a bad argument before or after --help still gives an
    // error.
    if (options.help)
        return result;

    if (positional.size() != 1)
        return failure ("expected one output file (OUT.png)", render::exitUsage);

    options.output = juce::File::getCurrentWorkingDirectory().getChildFile (positional[0]);
    return result;
}

} // namespace janglebolt::snapshot
