/*
 * Times one contact voice at the model rate: sample by sample for three implementations, in
 * stretches for two voices run singly or as a pair, and with parameters that move every block. The
 * first two kinds take material and behavior from the benchmark arguments, configure the voice,
 * reset it and warm it up before the timed loop starts. They share one input buffer per run,
 * either two sines or plain zeros, which is replayed for every iteration, so voice state carries
 * over from block to block.
 */
#include "processor/ContactVoice.h"
#include "tests/processor/reference/ReferenceContactVoice.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>
#include <xmmintrin.h>

namespace janglebolt
{
/** Lets the benchmark force the baseline (SSE2) kernel on an AVX2 machine. */
struct ContactVoiceTestAccess
{
    static void useBaselineKernel (ContactVoice& voice) { voice.useWideKernel = false; }
};
} // namespace janglebolt

namespace
{
using namespace janglebolt;

// One host block of 512 samples at 48 kHz, seen by one voice at the 4x model rate.
constexpr int blockLength = 4 * 512;
// Four times 48000, so the 2048 samples of a block last about 10.7 ms of audio.
constexpr double modelRate = 192000.0;

enum class Implementation
{
    reference,
    baseline,
    wide
};

// The buffer starts as exact zeros, which is the silent case. With signal the two sines can add up
// to at most 1.1, so the input may pass full scale.
std::vector<double> makeInput (bool signal)
{
    std::vector<double> input (blockLength, 0.0);

    if (signal)
        for (int i = 0; i < blockLength; ++i)
            input[(size_t) i] = 0.8 * std::sin (2.0 * 3.14159265358979323846 * 110.0 * i / modelRate)
                              + 0.3 * std::sin (2.0 * 3.14159265358979323846 * 1370.0 * i / modelRate);

    return input;
}

template <typename Voice>
void runBlocks (benchmark::State& state, Voice& voice, bool signal)
{
    // Fields not set here keep their defaults; material and behavior come from the order of the
    // arguments in materialsAndBehaviors.
    VoiceParameters parameters;
    parameters.material = (int) state.range (0);
    parameters.behavior = (int) state.range (1);
    parameters.contact = 0.9;
    voice.setParameters (parameters);
    voice.reset (modelRate);

    // The processor runs its voices with denormals flushed to zero.
    const auto savedCsr = _mm_getcsr();
    // Bit 15 flushes denormal results to zero and bit 6 treats denormal operands as zero. Without
    // both, a tail decaying into silence could be timed on slow denormal arithmetic.
    _mm_setcsr (savedCsr | 0x8040);

    const auto input = makeInput (signal);

    // 50 blocks of 2048 samples are about 0.53 s of model time, so the start-up transient after
    // reset has run before timing begins.
    for (int warmUp = 0; warmUp < 50; ++warmUp)
        for (double x : input)
            benchmark::DoNotOptimize (voice.process (x));

    for (auto _ : state)
    {
        // Every output goes into the sum, so one DoNotOptimize per block keeps all the work alive
        // without a barrier inside the sample loop.
        double sum = 0.0;

        for (double x : input)
            sum += voice.process (x);

        benchmark::DoNotOptimize (sum);
    }

    // The control register belongs to the thread, so it is put back for the benchmarks that run
    // after this one.
    _mm_setcsr (savedCsr);
    // Counts samples, so a rate of 192000 items per second means one voice just keeps up with real
    // time.
    state.SetItemsProcessed (state.iterations() * blockLength);
}

// The implementation is a template argument, so choosing it adds no branch to the timed loop. The
// reference is a separate class, hence the if constexpr; the other two are the same class with a
// different kernel flag.
template <Implementation implementation, bool signal>
void voiceBlock (benchmark::State& state)
{
    if constexpr (implementation == Implementation::reference)
    {
        ReferenceContactVoice voice;
        runBlocks (state, voice, signal);
    }
    else
    {
        ContactVoice voice;

        // The wide variant leaves the kernel flag as the voice's constructor set it.
        if (implementation == Implementation::baseline)
            ContactVoiceTestAccess::useBaselineKernel (voice);

        runBlocks (state, voice, signal);
    }
}

// Registers 4 materials times 3 behaviors, 12 runs for each benchmark it is applied to. The first
// argument becomes range (0) and the second range (1).
void materialsAndBehaviors (benchmark::internal::Benchmark* benchmark)
{
    benchmark->ArgNames ({ "material", "behavior" });

    for (int material = 0; material < 4; ++material)
        for (int behavior = 0; behavior < 3; ++behavior)
            benchmark->Args ({ material, behavior });
}

/** How the processor drives its voices: stretches of up to 192 model-rate
    samples (one surface-history period at 48 kHz), in floats. */
constexpr int stretchLength = 192;

// Both variants give two equally configured voices the same input, so the time of processPair
// against two processBlock calls shows what pairing saves.
template <bool pair, bool signal>
void voiceStretches (benchmark::State& state)
{
    VoiceParameters parameters;
    parameters.material = (int) state.range (0);
    parameters.behavior = (int) state.range (1);
    parameters.contact = 0.9;
    ContactVoice voices[2];

    for (auto& voice : voices)
    {
        voice.setParameters (parameters);
        voice.reset (modelRate);
    }

    const auto savedCsr = _mm_getcsr();
    _mm_setcsr (savedCsr | 0x8040);

    const auto source = makeInput (signal);
    std::vector<float> input (source.begin(), source.end());
    std::vector<float> texture[2], band[2];

    for (int v = 0; v < 2; ++v)
    {
        texture[v].resize ((size_t) blockLength);
        band[v].resize ((size_t) blockLength);
    }

    // The voices receive writable pointers to the texture buffers, so these are refilled from the
    // input before each block. Both variants include that copy in their time.
    auto runBlock = [&]
    {
        texture[0] = input;
        texture[1] = input;

        for (int start = 0; start < blockLength; start += stretchLength)
        {
            // 2048 is not a multiple of 192: ten full stretches are followed by one of 128
            // samples.
            const int length = std::min (stretchLength, blockLength - start);

            if constexpr (pair)
            {
                ContactVoice::processPair (voices[0], voices[1], texture[0].data() + start, band[0].data() + start,
                                           texture[1].data() + start, band[1].data() + start, length);
            }
            else
            {
                for (int v = 0; v < 2; ++v)
                    voices[v].processBlock (texture[v].data() + start, band[v].data() + start, length);
            }
        }

        benchmark::DoNotOptimize (texture[0].data());
        benchmark::DoNotOptimize (texture[1].data());
        benchmark::ClobberMemory();
    };

    for (int warmUp = 0; warmUp < 50; ++warmUp)
        runBlock();

    for (auto _ : state)
        runBlock();

    _mm_setcsr (savedCsr);

    // Items are voice samples: two voices per block.
    state.SetItemsProcessed (state.iterations() * 2 * blockLength);
}

/** Parameters change every block, so the coefficient update cannot reuse anything. */
void automatedBlock (benchmark::State& state)
{
    ContactVoice voice;
    VoiceParameters parameters;
    voice.setParameters (parameters);
    voice.reset (modelRate);
    const auto input = makeInput (true);
    int block = 0;

    for (auto _ : state)
    {
        // Contact and tightness swing between 0.1 and 0.9, decay between 100 and 700, the low edge
        // between 100 and 300. The four different speeds keep the combination from soon repeating.
        parameters.contact = 0.5 + 0.4 * std::sin (0.05 * block);
        parameters.tightness = 0.5 + 0.4 * std::sin (0.07 * block);
        parameters.decay = 400.0 + 300.0 * std::sin (0.03 * block);
        parameters.lowEdge = 200.0 + 100.0 * std::sin (0.11 * block);
        ++block;
        // Inside the timed loop on purpose, since the coefficient update is part of the cost; the
        // voice is not reset, so its state runs on.
        voice.setParameters (parameters);
        double sum = 0.0;

        for (double x : input)
            sum += voice.process (x);

        benchmark::DoNotOptimize (sum);
    }

    state.SetItemsProcessed (state.iterations() * blockLength);
}
} // namespace

BENCHMARK (voiceBlock<Implementation::reference, true>)->Name ("Reference/Signal")->Apply (materialsAndBehaviors);
BENCHMARK (voiceBlock<Implementation::baseline, true>)->Name ("Sse2/Signal")->Apply (materialsAndBehaviors);
BENCHMARK (voiceBlock<Implementation::wide, true>)->Name ("Avx2/Signal")->Apply (materialsAndBehaviors);
BENCHMARK (voiceBlock<Implementation::reference, false>)->Name ("Reference/Silence")->Apply (materialsAndBehaviors);
BENCHMARK (voiceBlock<Implementation::baseline, false>)->Name ("Sse2/Silence")->Apply (materialsAndBehaviors);
BENCHMARK (voiceBlock<Implementation::wide, false>)->Name ("Avx2/Silence")->Apply (materialsAndBehaviors);
BENCHMARK (voiceStretches<false, true>)->Name ("Stretches/Signal")->Apply (materialsAndBehaviors);
BENCHMARK (voiceStretches<true, true>)->Name ("PairStretches/Signal")->Apply (materialsAndBehaviors);
BENCHMARK (voiceStretches<false, false>)->Name ("Stretches/Silence")->Apply (materialsAndBehaviors);
BENCHMARK (voiceStretches<true, false>)->Name ("PairStretches/Silence")->Apply (materialsAndBehaviors);
BENCHMARK (automatedBlock);

BENCHMARK_MAIN();
