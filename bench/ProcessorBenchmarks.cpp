// Per-block cost of the whole processor and of the oversampler alone, which
// is the floor the filters set; our exact oversampler next to the framework's;
// the processor resting through silence; and the batch renderer with one and
// two workers. Ratios measured in one run are what to compare across runs: a
// shared machine moves both sides together.

#include "processor/ExactOversampler.h"
#include "processor/JangleboltProcessor.h"
#include "processor/MathsDispatch.h"
#include "BatchRenderer.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iostream>
#include <map>
#include <vector>

namespace
{
constexpr int blockSize = 512;

void fillSignal (juce::AudioBuffer<float>& buffer, int blockIndex, double sampleRate)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const double t = (blockIndex * buffer.getNumSamples() + i) / sampleRate;
            buffer.setSample (ch, i, (float) (0.5 * std::sin (2.0 * juce::MathConstants<double>::pi * 110.0 * t + ch)
                                              + 0.2 * std::sin (2.0 * juce::MathConstants<double>::pi * 2300.0 * t)));
        }
}

void setPlain (JangleboltProcessor& processor, const char* id, float value)
{
    auto* parameter = processor.getParameterById (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

void reportRealtime (benchmark::State& state, double sampleRate)
{
    state.counters["xRealtime"] = benchmark::Counter ((double) state.iterations() * blockSize / sampleRate,
                                                      benchmark::Counter::kIsRate);
}

void runProcessor (benchmark::State& state, double sampleRate, int channels, int material, int behavior, bool silent)
{
    JangleboltProcessor processor;
    const auto set = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    processor.setBusesLayout (layout);
    if (material >= 0)
    {
        setPlain (processor, "material", (float) material);
        setPlain (processor, "behavior", (float) behavior);
    }
    processor.prepareToPlay (sampleRate, blockSize);

    // Signals cycle through a second of precomputed audio so generation costs nothing.
    const int blocksPerCycle = (int) (sampleRate / blockSize);
    std::vector<juce::AudioBuffer<float>> inputs;
    for (int b = 0; b < blocksPerCycle; ++b)
    {
        inputs.emplace_back (channels, blockSize);
        if (silent)
            inputs.back().clear();
        else
            fillSignal (inputs.back(), b, sampleRate);
    }

    juce::AudioBuffer<float> buffer (channels, blockSize);
    juce::MidiBuffer midi;
    int blockIndex = 0;

    // Warm up past the start-up transients and into the steady state: for
    // silence, a second of signal and then silence until the model rests.
    for (int i = 0; i < blocksPerCycle; ++i)
    {
        if (silent)
            fillSignal (buffer, i, sampleRate);
        else
            buffer.makeCopyOf (inputs[(size_t) i], true);
        processor.processBlock (buffer, midi);
    }

    for (int i = 0; silent && ! processor.isModelResting() && i < 30 * blocksPerCycle; ++i)
    {
        buffer.clear();
        processor.processBlock (buffer, midi);
    }

    for (auto _ : state)
    {
        buffer.makeCopyOf (inputs[(size_t) blockIndex], true);
        blockIndex = (blockIndex + 1) % blocksPerCycle;
        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    reportRealtime (state, sampleRate);
    if (silent)
        state.counters["resting"] = processor.isModelResting() ? 1.0 : 0.0;
}

void BM_ProcessorDefault (benchmark::State& state)
{
    runProcessor (state, (double) state.range (0), (int) state.range (1), -1, 0, false);
}
BENCHMARK (BM_ProcessorDefault)->ArgNames ({ "rate", "channels" })->Args ({ 48000, 2 })->Args ({ 44100, 2 })->Args ({ 48000, 1 })->Args ({ 44100, 1 });

void BM_ProcessorSilence (benchmark::State& state)
{
    runProcessor (state, 48000.0, 2, -1, 0, true);
}
BENCHMARK (BM_ProcessorSilence);

void BM_ProcessorMaterialBehavior (benchmark::State& state)
{
    runProcessor (state, 48000.0, 2, (int) state.range (0), (int) state.range (1), false);
}
BENCHMARK (BM_ProcessorMaterialBehavior)->ArgNames ({ "material", "behavior" })->ArgsProduct ({ { 0, 1, 2, 3 }, { 0, 1, 2 } });

void BM_OversamplerFloor (benchmark::State& state)
{
    const double sampleRate = (double) state.range (0);
    juce::dsp::Oversampling<float> oversampler (4, 2, juce::dsp::Oversampling<float>::filterHalfBandFIREquiripple, true, true);
    oversampler.initProcessing (blockSize);
    juce::AudioBuffer<float> buffer (4, blockSize);
    fillSignal (buffer, 0, sampleRate);

    for (auto _ : state)
    {
        juce::dsp::AudioBlock<float> block (buffer);
        auto up = oversampler.processSamplesUp (block);
        benchmark::DoNotOptimize (up.getChannelPointer (0));
        oversampler.processSamplesDown (block);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    reportRealtime (state, sampleRate);
}
BENCHMARK (BM_OversamplerFloor)->ArgName ("rate")->Arg (48000)->Arg (44100);

/** Our twin of the framework's oversampler on the same signal; its output is
    identical, so the ratio to the floor is the saving and nothing else. */
void BM_ExactOversampler (benchmark::State& state)
{
    const double sampleRate = (double) state.range (0);
    const auto width = state.range (1) != 0 ? janglebolt::LaneWidth::fastestAvailable : janglebolt::LaneWidth::baseline;
    juce::dsp::Oversampling<float> framework (4, 2, juce::dsp::Oversampling<float>::filterHalfBandFIREquiripple, true, true);
    framework.initProcessing (blockSize);
    janglebolt::ExactOversampler oversampler;
    if (! oversampler.prepare (framework, blockSize, width))
    {
        state.SkipWithError ("the twin does not match this framework");
        return;
    }

    juce::AudioBuffer<float> buffer (4, blockSize);
    fillSignal (buffer, 0, sampleRate);

    for (auto _ : state)
    {
        juce::dsp::AudioBlock<float> block (buffer);
        auto up = oversampler.processSamplesUp (block);
        benchmark::DoNotOptimize (up.getChannelPointer (0));
        oversampler.processSamplesDown (block);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    reportRealtime (state, sampleRate);
}
BENCHMARK (BM_ExactOversampler)->ArgNames ({ "rate", "wide" })->Args ({ 48000, 1 })->Args ({ 48000, 0 })->Args ({ 44100, 1 });

/** Stereo files for the batch benchmark, written once into a temporary folder. */
const std::vector<juce::File>& batchInputs()
{
    static const std::vector<juce::File> files = [] {
        constexpr double sampleRate = 48000.0;
        constexpr int fileCount = 8;
        constexpr int blocksPerFile = (int) (3.0 * sampleRate) / blockSize;
        const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("janglebolt-batch-bench");
        folder.createDirectory();
        std::vector<juce::File> written;

        for (int f = 0; f < fileCount; ++f)
        {
            const auto file = folder.getChildFile ("take" + juce::String (f) + ".wav");
            file.deleteFile();
            juce::WavAudioFormat wav;
            std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), sampleRate, 2, 24, {}, 0));
            juce::AudioBuffer<float> buffer (2, blockSize);
            for (int b = 0; writer != nullptr && b < blocksPerFile; ++b)
            {
                fillSignal (buffer, b + 1000 * f, sampleRate);
                writer->writeFromAudioSampleBuffer (buffer, 0, blockSize);
            }
            written.push_back (file);
        }
        return written;
    }();
    return files;
}

/** The whole batch renderer (reading, processing, writing) on the same files
    with a given number of workers; wall-clock time is what a user waits. */
void BM_BatchRender (benchmark::State& state)
{
    using namespace janglebolt::render;
    const int jobs = (int) state.range (0);
    RenderOptions options;
    options.inputs = batchInputs();
    options.outputFolder = options.inputs.front().getParentDirectory().getChildFile ("rendered-" + juce::String (jobs));
    options.outputFolder->createDirectory();
    const auto items = planBatch (options.inputs, *options.outputFolder);
    double audioSeconds = 0.0;

    for (auto _ : state)
    {
        const int failures = renderBatch (
            options, items, jobs, [&] (const BatchFileResult& result) { audioSeconds += result.summary.audioSeconds; },
            [] (double) {});
        if (failures > 0)
            state.SkipWithError ("a file of the batch failed");
    }

    state.counters["audioSecondsPerSecond"] = benchmark::Counter (audioSeconds, benchmark::Counter::kIsRate);
    options.outputFolder->deleteRecursively();
}
BENCHMARK (BM_BatchRender)->ArgName ("jobs")->Arg (1)->Arg (2)->UseRealTime()->Unit (benchmark::kMillisecond)->Iterations (3);

//==============================================================================
// Ratios measured side by side. The machine is shared: load from elsewhere
// comes and goes between one benchmark and the next, so each ratio below is
// taken by alternating its two sides block by block (or run by run for the
// batch), and both sides see the same conditions.

double threadSeconds()
{
    timespec now {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return (double) now.tv_sec + 1.0e-9 * (double) now.tv_nsec;
}

/** A processor prepared for stereo 48 kHz blocks and fed either a second of
    signal, cycled, or silence (after warming up until the model rests). */
class BlockSource
{
public:
    explicit BlockSource (bool silentInput) : silent (silentInput)
    {
        processor.prepareToPlay (sampleRate, blockSize);
        for (int b = 0; b < blocksPerCycle; ++b)
        {
            inputs.emplace_back (2, blockSize);
            fillSignal (inputs.back(), b, sampleRate);
        }

        for (int i = 0; i < blocksPerCycle; ++i)
            process();
        for (int i = 0; silent && ! processor.isModelResting() && i < 30 * blocksPerCycle; ++i)
            process (true);
    }

    void process (bool forceSilence = false)
    {
        if (silent && (forceSilence || next >= blocksPerCycle))
            buffer.clear();
        else
            buffer.makeCopyOf (inputs[(size_t) (next % blocksPerCycle)], true);
        ++next;
        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    static constexpr double sampleRate = 48000.0;
    static constexpr int blocksPerCycle = (int) (sampleRate / blockSize);
    JangleboltProcessor processor;
    bool silent;
    int next = 0;
    std::vector<juce::AudioBuffer<float>> inputs;
    juce::AudioBuffer<float> buffer { 2, blockSize };
    juce::MidiBuffer midi;
};

/** The framework's oversampler, or ours, on a block of the same signal. */
class OversamplerSource
{
public:
    explicit OversamplerSource (bool exactTwin) : exact (exactTwin)
    {
        framework.initProcessing (blockSize);
        if (exact)
            twin.prepare (framework, blockSize);
        fillSignal (buffer, 0, 48000.0);
    }

    void process()
    {
        juce::dsp::AudioBlock<float> block (buffer);
        auto up = exact ? twin.processSamplesUp (block) : framework.processSamplesUp (block);
        benchmark::DoNotOptimize (up.getChannelPointer (0));
        if (exact)
            twin.processSamplesDown (block);
        else
            framework.processSamplesDown (block);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    bool exact;
    juce::dsp::Oversampling<float> framework { 4, 2, juce::dsp::Oversampling<float>::filterHalfBandFIREquiripple, true, true };
    janglebolt::ExactOversampler twin;
    juce::AudioBuffer<float> buffer { 4, blockSize };
};

/** CPU time of `a` over CPU time of `b`, alternating one block of each. */
template <typename A, typename B>
double alternatingRatio (A& a, B& b, int rounds)
{
    double timeA = 0.0, timeB = 0.0;
    for (int r = 0; r < rounds; ++r)
    {
        const double t0 = threadSeconds();
        a.process();
        const double t1 = threadSeconds();
        b.process();
        timeB += threadSeconds() - t1;
        timeA += t1 - t0;
    }
    return timeA / timeB;
}

std::map<std::string, double> sideBySide;

void BM_SideBySide_ProcessorOverFrameworkOversampler (benchmark::State& state)
{
    BlockSource processor (false);
    OversamplerSource framework (false);
    for (auto _ : state)
        state.counters["ratio"] = sideBySide["processor / framework oversampler"] = alternatingRatio (processor, framework, 2000);
}
BENCHMARK (BM_SideBySide_ProcessorOverFrameworkOversampler)->Iterations (1)->Unit (benchmark::kMillisecond);

void BM_SideBySide_ExactOverFrameworkOversampler (benchmark::State& state)
{
    OversamplerSource exact (true), framework (false);
    for (auto _ : state)
        state.counters["ratio"] = sideBySide["our oversampler / framework oversampler"] = alternatingRatio (exact, framework, 2000);
}
BENCHMARK (BM_SideBySide_ExactOverFrameworkOversampler)->Iterations (1)->Unit (benchmark::kMillisecond);

void BM_SideBySide_SilenceOverSignal (benchmark::State& state)
{
    BlockSource silence (true), signal (false);
    for (auto _ : state)
    {
        state.counters["ratio"] = sideBySide["silence (resting) / signal"] = alternatingRatio (silence, signal, 2000);
        state.counters["resting"] = silence.processor.isModelResting() ? 1.0 : 0.0;
    }
}
BENCHMARK (BM_SideBySide_SilenceOverSignal)->Iterations (1)->Unit (benchmark::kMillisecond);

void BM_SideBySide_BatchTwoJobsOverOne (benchmark::State& state)
{
    using namespace janglebolt::render;
    RenderOptions options;
    options.inputs = batchInputs();
    options.outputFolder = options.inputs.front().getParentDirectory().getChildFile ("rendered-side-by-side");
    options.outputFolder->createDirectory();
    const auto items = planBatch (options.inputs, *options.outputFolder);
    const auto wallSeconds = [&] (int jobs) {
        const auto start = std::chrono::steady_clock::now();
        renderBatch (options, items, jobs, [] (const BatchFileResult&) {}, [] (double) {});
        return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
    };

    // Wall clock is what parallel work must be judged by, and it takes every
    // burst of load from elsewhere on the machine: each round pairs one run
    // of each, and the median of the rounds' ratios leaves such bursts out.
    for (auto _ : state)
    {
        std::vector<double> ratios;
        for (int round = 0; round < 7; ++round)
        {
            const auto one = wallSeconds (1);
            ratios.push_back (one / wallSeconds (2));
        }
        std::nth_element (ratios.begin(), ratios.begin() + 3, ratios.end());
        state.counters["speedup"] = sideBySide["batch throughput, -j 2 / -j 1 (wall clock)"] = ratios[3];
    }
    options.outputFolder->deleteRecursively();
}
BENCHMARK (BM_SideBySide_BatchTwoJobsOverOne)->Iterations (1)->Unit (benchmark::kMillisecond);

const char* laneWidthName (janglebolt::maths::LaneWidth width)
{
    switch (width)
    {
        case janglebolt::maths::LaneWidth::avx512: return "avx512";
        case janglebolt::maths::LaneWidth::avx2: return "avx2";
        case janglebolt::maths::LaneWidth::sse2: break;
    }
    return "sse2";
}

/** Keeps the CPU time per iteration of each run so the summary can relate
    the processor to the oversampler floor measured in the same run. */
class SummaryReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns (const std::vector<Run>& runs) override
    {
        for (const auto& run : runs)
            if (run.aggregate_name.empty() || run.aggregate_name == "median")
            {
                cpuTime[run.benchmark_name()] = run.GetAdjustedCPUTime();
                realTime[run.benchmark_name()] = run.GetAdjustedRealTime();
            }
        ConsoleReporter::ReportRuns (runs);
    }

    bool measuredProcessor() const
    {
        return cpuTime.count ("BM_ProcessorDefault/rate:48000/channels:2") > 0
               || cpuTime.count ("BM_ProcessorDefault/rate:48000/channels:2_median") > 0;
    }

    void printSummary() const
    {
        // With repetitions only the aggregates are reported; use their median.
        const auto findIn = [] (const std::map<std::string, double>& times, const std::string& name) {
            for (const auto& key : { name + "_median", name })
                if (const auto it = times.find (key); it != times.end())
                    return it->second;
            return 0.0;
        };
        const auto find = [&] (const std::string& name) { return findIn (cpuTime, name); };

        const double processor = find ("BM_ProcessorDefault/rate:48000/channels:2");
        const double monoProcessor = find ("BM_ProcessorDefault/rate:48000/channels:1");
        const double silence = find ("BM_ProcessorSilence");
        const double floor = find ("BM_OversamplerFloor/rate:48000");
        const double exact = find ("BM_ExactOversampler/rate:48000/wide:1");
        const double exactBaseline = find ("BM_ExactOversampler/rate:48000/wide:0");
        if (! sideBySide.empty())
        {
            std::cout << "\nMeasured side by side, the two sides alternating (stereo 48 kHz, 512-sample blocks):\n";
            for (const auto& [name, ratio] : sideBySide)
                std::cout << "  " << name << ": " << ratio << "\n";
        }

        if (processor <= 0.0 || floor <= 0.0)
            return;

        const double blockSeconds = blockSize / 48000.0;
        const double unitSeconds = 1.0e-9; // reported times are in nanoseconds
        const auto realtime = [&] (double nanoseconds) { return blockSeconds / (nanoseconds * unitSeconds); };

        // One line a width for the table of the parent process (see main).
        if (std::getenv ("JANGLEBOLT_BENCH_WIDTH_ROW") != nullptr)
        {
            std::printf ("width-row %.1f %.1f %.3f\n", realtime (processor), monoProcessor > 0.0 ? realtime (monoProcessor) : 0.0,
                         processor / floor);
            return;
        }

        std::cout << "\nSummary, stereo 48 kHz, 512-sample blocks, default sound, " << laneWidthName (janglebolt::maths::widestLanes())
                  << " lanes:\n"
                  << "  processor:        " << processor << " ns/block, "
                  << blockSeconds / (processor * unitSeconds) << " x realtime\n"
                  << "  oversampler only: " << floor << " ns/block, " << blockSeconds / (floor * unitSeconds)
                  << " x realtime\n"
                  << "  processor / oversampler floor: " << processor / floor << "\n"
                  << "  instances per core: " << (int) realtime (processor) << " stereo";
        if (monoProcessor > 0.0)
            std::cout << ", " << (int) realtime (monoProcessor) << " mono (" << processor / monoProcessor << " x as many)";
        std::cout << "\n";
        if (exact > 0.0)
            std::cout << "  our oversampler / framework oversampler: " << exact / floor << " (SSE2 only: "
                      << exactBaseline / floor << ")\n";
        if (silence > 0.0)
            std::cout << "  silence / signal: " << silence / processor << "\n";

        const double oneJob = findIn (realTime, "BM_BatchRender/jobs:1/iterations:3/real_time");
        const double twoJobs = findIn (realTime, "BM_BatchRender/jobs:2/iterations:3/real_time");
        if (oneJob > 0.0 && twoJobs > 0.0)
            std::cout << "  batch throughput, -j 2 / -j 1: " << oneJob / twoJobs << " (wall clock)\n";
    }

private:
    std::map<std::string, double> cpuTime, realTime;
};

/** Instances per core at every width this processor has. The width is chosen
    once when the library loads, so each one is measured by a run of this
    program of its own, with JANGLEBOLT_LANES set. */
void printWidthTable()
{
    using janglebolt::maths::LaneWidth;
    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName().quoted ('\'');
    std::cout << "\nInstances per core (x realtime), 48 kHz, 512-sample blocks, default sound, at each width:\n";

    for (auto width : { LaneWidth::sse2, LaneWidth::avx2, LaneWidth::avx512 })
    {
        if (! janglebolt::maths::processorHas (width))
            continue;

        // Our own executable, quoted, and fixed arguments: nothing else reaches the shell.
        const std::string command = std::string ("JANGLEBOLT_BENCH_WIDTH_ROW=1 JANGLEBOLT_LANES=") + laneWidthName (width) + " "
                                    + self.toStdString()
                                    + " '--benchmark_filter=BM_ProcessorDefault/rate:48000|BM_OversamplerFloor/rate:48000'"
                                    + " 2> /dev/null";
        double stereo = 0.0, mono = 0.0, ratio = 0.0;
        if (auto* pipe = popen (command.c_str(), "r"))
        {
            char line[512];
            // The console reporter's colour codes may precede the row.
            while (std::fgets (line, sizeof line, pipe) != nullptr)
                if (const char* row = std::strstr (line, "width-row "))
                    std::sscanf (row, "width-row %lf %lf %lf", &stereo, &mono, &ratio);
            pclose (pipe);
        }

        std::printf ("  %-6s stereo %6.1f, mono %6.1f (%.2f x as many); processor / oversampler floor %.3f\n",
                     laneWidthName (width), stereo, mono, stereo > 0.0 ? mono / stereo : 0.0, ratio);
    }
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI framework;
    benchmark::Initialize (&argc, argv);
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks (&reporter);
    reporter.printSummary();
    if (std::getenv ("JANGLEBOLT_BENCH_WIDTH_ROW") == nullptr && reporter.measuredProcessor())
        printWidthTable();
    benchmark::Shutdown();
    return 0;
}
