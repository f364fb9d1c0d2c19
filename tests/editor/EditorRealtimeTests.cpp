/*
 * Runs 300 audio blocks on a second thread while this one refreshes, paints and toggles Listen,
 * and checks that processBlock allocated nothing. The threads share the processor and two atomics:
 * the allocation count and the flag that ends the refresh loop.
 */
#include "AllocationCounter.h"
#include "EditorTestSupport.h"

#include <thread>

// The editor only pulls: with it open, refreshing and painting on this
// thread, the audio thread still allocates nothing.
TEST (EditorRealtime, AudioThreadAllocatesNothingWhileTheEditorRuns)
{
    editortest::OpenEditor open;
    auto& processor = open.processor;
    testutil::applyLayout (processor, 2);
    testutil::setPlain (processor, "contact", 1.0f);
    processor.prepareToPlay (48000.0, 512);

    std::atomic<bool> audioDone{ false };
    std::atomic<std::size_t> allocations{ 0 };

    std::thread audio (
        [&]
        {
            juce::AudioBuffer<float> buffer (2, 512);
            juce::MidiBuffer midi;
            const auto input = testutil::sine (250.0, 48000.0, 0.7f);
            for (int block = 0; block < 300; ++block)
            {
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < 512; ++i)
                        buffer.setSample (ch, i, input (block * 512 + i, ch));

                // Created after the buffer is filled and read right after the call, so the count
                // covers processBlock alone.
                ScopedAllocationCounter counter;
                processor.processBlock (buffer, midi);
                allocations += counter.getCount();
            }
            audioDone = true;
        });

    int ticks = 0;
    while (!audioDone.load())
    {
        open.panel().runRefreshTick();
        if (ticks % 4 == 0)
            (void)open.picture();
        processor.listenActive = (ticks / 8) % 2 == 1; // a held Listen crosses threads too
        ++ticks;
    }
    audio.join();

    EXPECT_EQ (allocations.load(), 0u);
    // With no tick at all, the zero above would say nothing about a running editor.
    EXPECT_GT (ticks, 0);
}
