/*
 * Draws the plug-in editor to a PNG file from the command line. The arguments are parsed and the
 * paths checked first; then a processor is set up from the options, optionally fed an input file,
 * and handed to drawEditor with a PanelView describing what the panel should show. The image is
 * cropped if asked, written through a temporary file and moved over the output. Each failure
 * prints one message and returns its exit code.
 */
#include "EditorSnapshot.h"
#include "ProcessorSetup.h"
#include "SnapshotOptions.h"

#include <iostream>

using namespace janglebolt;

namespace
{
int fail (const juce::String& message, int exitCode)
{
    std::cerr << "janglebolt-snapshot: " << message << std::endl;
    return exitCode;
}
} // namespace

int main (int argc, char** argv)
{
    juce::StringArray arguments;
    // Starts at 1 because argv[0] is the program's own name.
    for (int i = 1; i < argc; ++i)
        arguments.add (juce::String::fromUTF8 (argv[i]));

    const auto parsed = snapshot::parseCommandLine (arguments);
    if (!parsed.ok())
    {
        std::cerr << "janglebolt-snapshot: " << parsed.error << "\n(run with --help for usage)" << std::endl;
        return parsed.exitCode;
    }

    const auto& options = parsed.options;
    if (options.help)
    {
        std::cout << snapshot::usageText();
        return render::exitOk;
    }

    // Starts JUCE for the display query and the drawing below. Being declared before the
    // processor, it is destroyed after it.
    juce::ScopedJuceInitialiser_GUI framework;

    // Checked before the slow work, so a mistyped folder fails at once.
    if (!options.output.getParentDirectory().isDirectory())
        return fail ("cannot write " + options.output.getFullPathName() + ": its folder does not exist",
                     render::exitFailure);

    if (options.userPresetsFolder.has_value() && !options.userPresetsFolder->isDirectory())
        return fail ("cannot list " + options.userPresetsFolder->getFullPathName() + ": no such folder",
                     render::exitFailure);

    // The framework places a menu within the display it opens on; without one
    // (no X server) it cannot place it at all.
    if (options.menu.has_value() && juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        return fail ("--menu needs a display to place the menu on (try xvfb-run)", render::exitFailure);

    auto processor = std::make_unique<JangleboltProcessor>();
    if (auto setup = render::applyOptions (*processor, options.setup); setup.failed())
        return fail (setup.getErrorMessage(), render::exitFailure);

    // Runs after applyOptions, so the audio passes through the processor with the requested
    // settings in place.
    if (options.input.has_value())
        if (auto played = snapshot::playThrough (*processor, *options.input); played.failed())
            return fail (played.getErrorMessage(), render::exitFailure);

    if (options.palette.has_value())
        processor->palette.store (*options.palette);
    if (options.reducedMotion)
        processor->reducedMotion.store (true);

    snapshot::PanelView view;
    view.aboutCard = options.about;
    view.menu = options.menu;
    view.editedValue = options.editedValue;
    view.listenHeld = options.listen;
    view.focusedControl = options.focusedControl;
    view.userPresetsFolder = options.userPresetsFolder.value_or (juce::File());

    // An explicit width wins over the scale; otherwise a scale of 1.5 gives 1800 pixels.
    const auto width = options.width.value_or (juce::roundToInt (1200.0 * options.scale));
    auto image = snapshot::drawEditor (*processor, width, view);
    if (image.isNull())
        return fail ("--focus: the panel has no control named \"" + options.focusedControl.value_or ("") + "\"",
                     render::exitUsage);
    // The region is converted with the same width the editor was drawn at, so the crop follows the
    // scale. getClippedImage refers to the full image's pixels; createCopy gives the crop its own.
    if (options.region.has_value())
        image = image.getClippedImage (snapshot::regionInWindowPixels (*options.region, width)).createCopy();

    // A failure before the final replacement leaves an existing output as it was, and the
    // destructor removes the temporary file. The inner block closes the stream first, so the file
    // is flushed and no longer open when it is moved.
    juce::TemporaryFile temporary (options.output);
    {
        juce::FileOutputStream stream (temporary.getFile());
        juce::PNGImageFormat png;
        if (stream.failedToOpen() || !png.writeImageToStream (image, stream))
            return fail ("cannot write " + options.output.getFullPathName(), render::exitFailure);
    }
    if (!temporary.overwriteTargetFileWithTemporary())
        return fail ("cannot write " + options.output.getFullPathName(), render::exitFailure);

    // Printed only once the image is in place, so a failed write leaves no JSON on stdout.
    if (options.json)
        std::cout << snapshot::displayValuesAsJson (*processor) << std::endl;

    return render::exitOk;
}
