/*
 * Checks that processing a block allocates no memory on the calling thread, across channel counts,
 * host bypass, listening and block sizes. A first test proves that the counter really counts,
 * since otherwise the zero checks would pass without meaning. The parameterised test then feeds a
 * steady sine through forty blocks and measures each processing call by itself.
 */
#include "AllocationCounter.h"
#include "ProcessorTestUtilities.h"

#include <gtest/gtest.h>

namespace
{
struct RealtimeCase
{
    int channels;
    bool hostBypassed;
    bool listening;
    int blockSize;
};

// GoogleTest prints the case this way instead of as a byte dump.
void PrintTo (const RealtimeCase& c, std::ostream* os)
{
    *os << (c.channels == 1 ? "mono" : "stereo") << (c.hostBypassed ? ", bypassed by the host" : "")
        << (c.listening ? ", listening" : "") << ", block " << c.blockSize;
}

class RealtimeSafety : public ::testing::TestWithParam<RealtimeCase>
{
};
} // namespace

TEST (AllocationCounter, SeesAllocationsOnThisThread)
{
    ScopedAllocationCounter counter;
    // Makes two allocations, one for the vector object and one for its 100 elements, hence the
    // lower bound of 2.
    auto* allocated = new std::vector<int> (100);
    delete allocated;
    EXPECT_GE (counter.getCount(), 2u);
}

TEST_P (RealtimeSafety, ProcessingAllocatesNothing)
{
    const auto& testCase = GetParam();
    JangleboltProcessor processor;
    testutil::applyLayout (processor, testCase.channels);
    testutil::setPlain (processor, "contact", 1.0f);
    processor.prepareToPlay (48000.0, 512);
    // Set after prepareToPlay, because preparing switches listening off and the listening cases
    // would otherwise test the ordinary path.
    processor.listenActive = testCase.listening;

    juce::AudioBuffer<float> buffer (testCase.channels, testCase.blockSize);
    juce::MidiBuffer midi;
    const auto input = testutil::sine (250.0, 48000.0, 0.7f);

    for (int block = 0; block < 40; ++block)
    {
        for (int ch = 0; ch < testCase.channels; ++ch)
            for (int i = 0; i < testCase.blockSize; ++i)
                buffer.setSample (ch, i, input (block * testCase.blockSize + i, ch));

        // Parameter moves and a state hand-over are part of normal running.
        if (block == 10)
            testutil::setPlain (processor, "material", 2.0f);
        // The value is stored before the flag that announces it, so whoever sees the flag finds
        // the gain already in place.
        if (block == 20)
        {
            processor.pendingAutoGainDb = 3.0f;
            processor.autoGainRestorePending = true;
        }

        // Created only after the buffer is filled and the parameters are moved, so allocations
        // made by the test itself are not counted.
        ScopedAllocationCounter counter;
        if (testCase.hostBypassed)
            processor.processBlockBypassed (buffer, midi);
        else
            processor.processBlock (buffer, midi);
        ASSERT_EQ (counter.getCount(), 0u) << "block " << block;
    }
}

// The processor is prepared for 512 samples, so the sizes cover a shorter block (100) and one far
// beyond the prepared size (2000).
INSTANTIATE_TEST_SUITE_P (Layouts,
                          RealtimeSafety,
                          ::testing::Values (RealtimeCase { 1, false, false, 512 },
                                             RealtimeCase { 2, false, false, 512 },
                                             RealtimeCase { 2, true, false, 512 },
                                             RealtimeCase { 1, true, false, 256 },
                                             RealtimeCase { 2, false, true, 512 },
                                             RealtimeCase { 1, false, true, 100 },
                                             RealtimeCase { 2, false, false, 2000 }),
                          [] (const auto& testInfo) {
                              // GoogleTest needs unique names without spaces or punctuation, so a
                              // new case must differ in one of these parts. The stereo host-bypass
                              // case becomes "StereoBypassedBlock512".
                              const auto& c = testInfo.param;
                              return (c.channels == 1 ? std::string ("Mono") : std::string ("Stereo"))
                                     + (c.hostBypassed ? "Bypassed" : "") + (c.listening ? "Listening" : "")
                                     + "Block" + std::to_string (c.blockSize);
                          });
