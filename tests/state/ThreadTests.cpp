/*
 * Runs three threads against one processor for a second and a half: one restores and saves its
 * state, one renders audio blocks, and the test's own thread changes parameters, presets and A/B
 * slots. Each saved state goes through isConsistent, which looks for halves taken from different
 * moments. The threads share the processor, the stop flag and the atomic counters, and the
 * counters are judged only after both futures have reported ready.
 */
#include "StateTestSupport.h"

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

using namespace statetest;
using namespace janglebolt;

namespace
{
    /** A saved state is torn when its parameter children and its active slot,
        which are both taken from the live sound under the lock, disagree. */
    bool isConsistent (JangleboltProcessor& reference, const juce::MemoryBlock& block)
    {
        const auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());

        if (xml == nullptr)
            return false;

        const auto tree = juce::ValueTree::fromXml (*xml);
        const auto slot = findSlot (tree, (int) tree["activeAB"]);

        if (slot.getNumChildren() != numParameters || tree["presetName"].toString() != slot["name"].toString()
            || tree["presetReference"].toString() != slot["reference"].toString())
            return false;

        // Child i of the slot is compared with the parameter at index i, so the slot's children
        // must keep the order of presetParameterIds. The tree holds plain values and the slot
        // normalised ones, hence the conversion first and a small tolerance for its rounding.
        for (int i = 0; i < numParameters; ++i)
        {
            auto* parameter = reference.getParameterById (presetParameterIds[(size_t) i]);
            const auto fromParam = parameter->convertTo0to1 ((float) findParam (tree, presetParameterIds[(size_t) i])["value"]);

            if (std::abs (fromParam - (float) slot.getChild (i)["n"]) > 1.0e-5f)
                return false;
        }

        return true;
    }

    juce::MemoryBlock stateOfFactoryPreset (int index)
    {
        JangleboltProcessor source;
        source.loadFactoryPreset (index);
        return saveState (source);
    }
} // namespace

TEST (Threads, StateCallsEditsAndAudioRunTogetherWithoutDeadlockOrTearing)
{
    JangleboltProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    JangleboltProcessor reference; // for range conversions only

    const juce::MemoryBlock restorable[] { stateOfFactoryPreset (1), stateOfFactoryPreset (4), stateOfFactoryPreset (7) };

    std::atomic<bool> stop { false };
    std::atomic<int> tornStates { 0 }, statesChecked { 0 }, blocksProcessed { 0 };

    auto hostThread = std::async (std::launch::async, [&]
    {
        for (int i = 0; ! stop; ++i)
        {
            // Every second pass restores: i = 0, 2, 4 take blocks 0, 1, 2 and i = 6 starts over.
            // Odd passes only save.
            if (i % 2 == 0)
                restoreState (processor, restorable[(size_t) (i / 2) % 3]);

            const auto block = saveState (processor);
            statesChecked++;
            if (! isConsistent (reference, block))
                tornStates++;
        }
    });

    auto audioThread = std::async (std::launch::async, [&]
    {
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        juce::Random random (7);

        while (! stop)
        {
            // The noise is refilled for each block, between -0.25 and 0.25, because processBlock
            // writes its result into the same buffer.
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                    buffer.setSample (ch, i, random.nextFloat() * 0.5f - 0.25f);

            processor.processBlock (buffer, midi);
            blocksProcessed++;
        }
    });

    // The message thread's part: every kind of sound-state operation.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (1500);
    // The different moduli make the operations meet in changing combinations. At i = 15, for
    // example, preset 7 is loaded, slot 1 is selected, the slot is copied, and both undo and redo
    // run.
    for (int i = 0; std::chrono::steady_clock::now() < deadline; ++i)
    {
        processor.setParameterValue ("contact", (float) (i % 100) / 100.0f);
        processor.beginParameterGesture ("tone");
        processor.setParameterValue ("tone", (float) (i % 37) / 37.0f);
        processor.endParameterGesture ("tone");
        processor.loadFactoryPreset (i % 8);
        processor.selectABSlot (i % 2);
        if (i % 5 == 0)
            processor.copyActiveToOtherSlot();
        processor.undo();
        if (i % 3 == 0)
            processor.redo();
        (void) processor.isPresetModified();
        (void) processor.getPresetName();
    }

    // Must come before the waits, since both loops end only when they read this flag.
    stop = true;
    const auto finishedInTime = [] (auto& future) { return future.wait_for (std::chrono::seconds (20)) == std::future_status::ready; };

    // Futures from std::async wait for their thread when destroyed, so leaving the test normally
    // would hang on a stuck one. _Exit ends the process without running destructors.
    if (! finishedInTime (hostThread) || ! finishedInTime (audioThread))
    {
        ADD_FAILURE() << "a thread is stuck: deadlock";
        std::_Exit (1); // the stuck thread cannot be joined
    }

    EXPECT_EQ (tornStates.load(), 0) << "of " << statesChecked.load();
    // Zero torn states would prove nothing if the threads had hardly run.
    EXPECT_GT (statesChecked.load(), 10);
    EXPECT_GT (blocksProcessed.load(), 10);

    // Whatever the interleaving, the instance is still whole.
    EXPECT_TRUE (isConsistent (reference, saveState (processor)));
    // With both loops finished and this thread's own calls returned, the depth must be back at
    // zero.
    EXPECT_EQ (Access::transactionDepth (processor), 0);
}
