// What an open editor costs the message thread: one active refresh tick (the
// pull from the processor plus painting the three animated regions) and one
// whole-window paint, at the smallest-but-default and the largest scale.
// corePercentAt30Hz is the share of one core the work takes at the timer rate.

#include "editor/JangleboltEditor.h"
#include "editor/JangleboltPanel.h"
#include "editor/PanelLayout.h"
#include "processor/JangleboltProcessor.h"

#include <benchmark/benchmark.h>

#include <ctime>

namespace
{
/** A processor showing a busy moment: sound on the meters, a moving surface and contact. */
void publishLiveValues (JangleboltProcessor& processor)
{
    for (size_t i = 0; i < processor.surfaceHistory.size(); ++i)
        processor.surfaceHistory[i] = 0.3f * std::sin (0.4f * (float)i);
    processor.contactLevel = 0.2f;
    processor.triggerLevel = 0.1f;
    processor.objectPosition = 0.15f;
    for (auto& peak : processor.inputPeak)
        peak = 0.3f;
    for (auto& peak : processor.outputPeak)
        peak = 0.5f;
}

/** CPU seconds of this thread: a busy machine must not inflate the share. */
double threadSeconds()
{
#if JUCE_LINUX
    timespec now {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return (double) now.tv_sec + (double) now.tv_nsec * 1.0e-9;
#else
    return juce::Time::getMillisecondCounterHiRes() * 0.001;
#endif
}

/** Runs the measured work once per benchmark iteration and reports, besides
    the time, the percentage of one core it takes at the 30 Hz timer rate. */
template <typename Work>
void measure (benchmark::State& state, Work&& work)
{
    double seconds = 0.0;
    for (auto _ : state)
    {
        const auto start = threadSeconds();
        work();
        seconds += threadSeconds() - start;
    }
    state.counters["corePercentAt30Hz"] = seconds / (double) state.iterations() * 30.0 * 100.0;
}

struct EditorAtScale
{
    explicit EditorAtScale (double scale)
    {
        publishLiveValues (processor);
        editor.setSize (juce::roundToInt (1200 * scale), juce::roundToInt (840 * scale));
        image = juce::Image (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true);
    }

    void paint (const juce::RectangleList<int>& panelRegions, float scale)
    {
        juce::Graphics g (image);
        juce::RectangleList<int> windowRegions;
        for (const auto& region : panelRegions)
            windowRegions.add (
                region.toFloat().transformedBy (juce::AffineTransform::scale (scale)).getSmallestIntegerContainer());
        g.reduceClipRegion (windowRegions);
        editor.paintEntireComponent (g, true);
    }

    JangleboltProcessor processor;
    JangleboltEditor editor{ processor };
    juce::Image image;
};

void activeTick (benchmark::State& state)
{
    const auto scale = (float)state.range (0) / 100.0f;
    EditorAtScale open (scale);
    juce::RectangleList<int> regions;
    regions.add (panelLayout::contactDisplayArea);
    regions.add (panelLayout::titleRegion);
    regions.add (panelLayout::triggerAndMeterRow);

    measure (state,
             [&]
             {
                 open.editor.getPanel().runRefreshTick();
                 open.paint (regions, scale);
             });
}

void fullPaint (benchmark::State& state)
{
    const auto scale = (float)state.range (0) / 100.0f;
    EditorAtScale open (scale);
    const juce::RectangleList<int> everything (juce::Rectangle<int> (0, 0, 1200, 840));

    measure (state, [&] { open.paint (everything, scale); });
}

void idleTick (benchmark::State& state)
{
    JangleboltProcessor processor;
    JangleboltEditor editor (processor);
    measure (state, [&] { editor.getPanel().runRefreshTick(); });
}
} // namespace

BENCHMARK (activeTick)->Name ("Editor/ActiveTick/scalePercent")->Arg (100)->Arg (150)->Unit (benchmark::kMicrosecond);
BENCHMARK (fullPaint)->Name ("Editor/FullPaint/scalePercent")->Arg (100)->Arg (150)->Unit (benchmark::kMicrosecond);
BENCHMARK (idleTick)->Name ("Editor/IdleTick")->Unit (benchmark::kMicrosecond);

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI framework;
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
