#include "BatchRenderer.h"
#include "ConsoleSession.h"
#include "OfflineRenderer.h"
#include "RenderOptions.h"
#include "ProcessorSetup.h"

#include <iostream>

using namespace janglebolt::render;

namespace
{
// Returns the code it was given, so that a caller can print the message and leave in one
// statement.
int fail (const juce::String& message, int exitCode)
{
    std::cerr << "janglebolt-render: " << message << std::endl;
    return exitCode;
}

/** A one-line progress bar, redrawn in place on the terminal. */
class ProgressBar
{
public:
    void update (double fraction)
    {
        // Rounds down, so 100 appears only when the work is complete. An unchanged percentage is
        // not redrawn, which keeps many small blocks from flooding the terminal.
        const int percent = juce::jlimit (0, 100, (int) (fraction * 100.0));
        if (percent == lastPercent)
            return;
        lastPercent = percent;
        constexpr int width = 40;
        // At 33 percent this is 33 * 40 / 100 = 13 marks, followed by 27 spaces.
        const int filled = percent * width / 100;
        std::cerr << "\r[" << std::string ((size_t) filled, '#') << std::string ((size_t) (width - filled), ' ') << "] "
                  << percent << "%" << std::flush;
    }

    void finish()
    {
        // Ends the line only if a bar is on it, so a run that drew nothing leaves no blank line.
        if (lastPercent >= 0)
            std::cerr << std::endl;
    }

    /** Takes the bar off the line so that a message can be printed; the next
        update draws it again. */
    void clear()
    {
        if (lastPercent >= 0)
            std::cerr << "\r\033[K" << std::flush;
        lastPercent = -1;
    }

private:
    // The last percentage drawn, or -1 when no bar is on the line. Since update yields 0 to 100,
    // -1 makes the next call draw.
    int lastPercent = -1;
};
/** Renders every input into the output folder; exit status 2 if any file failed. */
int runBatch (const RenderOptions& options, bool showProgress)
{
    // A state, preset or --set that does not apply would fail every file:
    // stop before anything is written.
    {
        JangleboltProcessor check;
        if (auto setup = applyOptions (check, options); setup.failed())
            return fail (setup.getErrorMessage(), exitFailure);
        if (auto saved = saveRequestedFiles (check, options); saved.failed())
            return fail (saved.getErrorMessage(), exitFailure);
    }

    const auto& folder = *options.outputFolder;
    if (folder.existsAsFile())
        return fail ("--out-dir " + folder.getFullPathName() + " is a file, not a folder", exitFailure);
    if (! folder.isDirectory() && folder.createDirectory().failed())
        return fail ("cannot create the folder " + folder.getFullPathName(), exitFailure);

    const auto items = planBatch (options.inputs, folder);
    const int jobs = options.jobs > 0 ? options.jobs : std::max (1, juce::SystemStats::getNumCpus());

    ProgressBar bar;

    const int failures = renderBatch (
        options, items, jobs,
        [&] (const BatchFileResult& result) {
            bar.clear();
            if (result.result.failed())
            {
                // Most messages name the file already; the rest get its name in front.
                const auto message = result.result.getErrorMessage();
                const auto path = result.item.input.getFullPathName();
                std::cerr << "janglebolt-render: " << (message.contains (path) ? message : path + ": " + message) << std::endl;
            }
            else if (result.summary.warning.isNotEmpty())
            {
                std::cerr << "janglebolt-render: " << result.summary.warning << std::endl;
            }
            std::cout << result.toJson() << std::endl;
        },
        [&] (double fraction) {
            if (showProgress)
                bar.update (fraction);
        });
    bar.finish();

    if (failures > 0)
        std::cerr << "janglebolt-render: " << failures << " of " << items.size() << " files failed" << std::endl;

    return failures > 0 ? exitFailure : exitOk;
}
} // namespace

int main (int argc, char** argv)
{
    const ConsoleSession console;
    const auto parsed = parseCommandLine (programArguments (argc, argv));
    if (! parsed.ok())
    {
        std::cerr << "janglebolt-render: " << parsed.error << "\n(run with --help for usage)" << std::endl;
        return parsed.exitCode;
    }

    const auto& options = parsed.options;
    if (options.help)
    {
        std::cout << usageText();
        return exitOk;
    }

    // Machines that share work compare this line: one version renders the
    // same bytes everywhere, two versions need not.
    if (options.version)
    {
        std::cout << "janglebolt-render " JucePlugin_VersionString << std::endl;
        return exitOk;
    }

    juce::ScopedJuceInitialiser_GUI framework;

    if (options.listPresets)
    {
        std::cout << listPresets();
        if (options.input == juce::File() && ! options.isBatch())
            return exitOk;
    }

    if (options.isBatch())
        return runBatch (options, console.errorIsTerminal());

    // Check the input before touching anything, so a bad input writes nothing.
    InputAudio input;
    if (auto probe = openRenderInput (options.input, options.acceptDamaged, input); probe.failed())
        return fail (probe.getErrorMessage(), exitFailure);
    const double inputSeconds = (double) input.heldLength / input.sampleRate;

    auto processor = std::make_unique<JangleboltProcessor>();
    if (auto setup = applyOptions (*processor, options); setup.failed())
        return fail (setup.getErrorMessage(), exitFailure);

    if (auto saved = saveRequestedFiles (*processor, options); saved.failed())
        return fail (saved.getErrorMessage(), exitFailure);

    ProgressBar bar;
    const bool showProgress = console.errorIsTerminal() && inputSeconds > 10.0;

    RenderSummary summary;
    const auto rendered = renderFile (options, input, *processor, summary, [&] (double fraction) {
        if (showProgress)
            bar.update (fraction);
    });
    bar.finish();

    if (rendered.failed())
        return fail (rendered.getErrorMessage(), exitFailure);

    if (summary.warning.isNotEmpty())
        std::cerr << "janglebolt-render: " << summary.warning << std::endl;

    if (options.json)
        std::cout << summary.toJson() << std::endl;

    return exitOk;
}
