#include "OfflineRenderer.h"
#include "RenderOptions.h"
#include "ProcessorSetup.h"

#include <iostream>
#include <unistd.h>

using namespace janglebolt::render;

namespace
{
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
        const int percent = juce::jlimit (0, 100, (int) (fraction * 100.0));
        if (percent == lastPercent)
            return;
        lastPercent = percent;
        constexpr int width = 40;
        const int filled = percent * width / 100;
        std::cerr << "\r[" << std::string ((size_t) filled, '#') << std::string ((size_t) (width - filled), ' ') << "] "
                  << percent << "%" << std::flush;
    }

    void finish()
    {
        if (lastPercent >= 0)
            std::cerr << std::endl;
    }

private:
    int lastPercent = -1;
};
} // namespace

int main (int argc, char** argv)
{
    juce::StringArray arguments;
    for (int i = 1; i < argc; ++i)
        arguments.add (juce::String::fromUTF8 (argv[i]));

    const auto parsed = parseCommandLine (arguments);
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

    juce::ScopedJuceInitialiser_GUI framework;

    if (options.listPresets)
    {
        std::cout << listPresets();
        if (options.input == juce::File())
            return exitOk;
    }

    // Check the input before touching anything, so a bad input writes nothing.
    double sampleRate = 0.0;
    int channels = 0;
    juce::int64 length = 0;
    if (auto probe = probeInput (options.input, sampleRate, channels, length); probe.failed())
        return fail (probe.getErrorMessage(), exitFailure);

    auto processor = std::make_unique<JangleboltProcessor>();
    if (auto setup = applyOptions (*processor, options); setup.failed())
        return fail (setup.getErrorMessage(), exitFailure);

    if (auto saved = saveRequestedFiles (*processor, options); saved.failed())
        return fail (saved.getErrorMessage(), exitFailure);

    ProgressBar bar;
    const bool showProgress = isatty (STDERR_FILENO) != 0 && (double) length / sampleRate > 10.0;

    RenderSummary summary;
    const auto rendered = renderFile (options, *processor, summary, [&] (double fraction) {
        if (showProgress)
            bar.update (fraction);
    });
    bar.finish();

    if (rendered.failed())
        return fail (rendered.getErrorMessage(), exitFailure);

    if (options.json)
        std::cout << summary.toJson() << std::endl;

    return exitOk;
}
