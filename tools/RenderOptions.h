#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

namespace janglebolt::render
{

/** Exit codes of the command-line renderer. */
enum ExitCode
{
    exitOk = 0,
    exitUsage = 1,   // the command line itself is wrong
    exitFailure = 2  // a file, a preset, a state or an option could not be used
};

struct ParameterSetting
{
    juce::String id;
    juce::String valueText;
};

struct RenderOptions
{
    juce::File input;
    juce::File output;
    std::vector<ParameterSetting> settings;
    int blockSize = 512;
    bool bypassed = false;
    bool listen = false;
    bool raw = false;
    double tailSeconds = 0.0;
    int bits = 32;
    bool json = false;
    /** Render a damaged input as far as it goes instead of refusing it. */
    bool acceptDamaged = false;

    std::optional<juce::String> preset;
    std::optional<juce::File> state;
    std::optional<juce::File> saveState;
    std::optional<juce::File> savePreset;
    bool listPresets = false;
    bool help = false;
    bool version = false;

    // Batch form: every INPUT (a file, or a folder of audio files) is
    // rendered into outputFolder under its own name, jobs files at a time.
    std::vector<juce::File> inputs;
    std::optional<juce::File> outputFolder;
    int jobs = 0; // 0: one per processor core

    bool isBatch() const { return outputFolder.has_value(); }
};

/** Most files rendered at once. */
constexpr int maximumJobs = 256;

/** Either options or an error message with the exit code to use. */
struct ParseResult
{
    RenderOptions options;
    juce::String error;
    int exitCode = exitOk;

    bool ok() const { return error.isEmpty(); }
};

ParseResult parseCommandLine (const juce::StringArray& arguments);

/** A finite plain decimal number from command-line text. */
bool parseNumber (const juce::String& text, double& value);

juce::String usageText();

} // namespace janglebolt::render
