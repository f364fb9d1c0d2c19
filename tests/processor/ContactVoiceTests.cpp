/*
 * Holds the ContactVoice engine to a separate reference within 1e-6, and to itself bit for bit
 * whether it runs per sample, in blocks, as one of a pair or on another kernel. A deterministic
 * signal feeds voices that are given parameters and then reset, and their outputs and readouts are
 * compared in lockstep. ContactVoiceTestAccess reaches private state to choose kernels, shift the
 * sample counter and turn coefficients back into hertz and seconds. Further tests cover silence,
 * bad or oversized input, parameter limits and the tanh, gain and clamp functions below the
 * kernels.
 */
#include "processor/ContactVoice.h"
#include "processor/DoubleLanes.h"
#include "processor/Maths.h"
#include "processor/MathsDispatch.h"
#include "tests/processor/reference/ReferenceContactVoice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace janglebolt
{

/** Test-only view into a voice (a friend of ContactVoice): lets the tests pick
    the baseline kernel, move the sample counter and read back the band edges
    and ring decays that the coefficients encode. */
struct ContactVoiceTestAccess
{
    // Tests probe a freshly built voice with this to learn whether it has picked the AVX2 kernel,
    // before they rely on comparing that kernel with the baseline.
    static bool usesWideKernel (const ContactVoice& voice) { return voice.useWideKernel; }
    static void useBaselineKernel (ContactVoice& voice) { voice.useWideKernel = false; }
    // Leaves useWideKernel alone, so a voice on the AVX2 kernel stays on it and merely takes the
    // build for 16 registers.
    static void useSixteenRegisters (ContactVoice& voice) { voice.useManyRegisters = false; }
    static std::uint32_t sampleCounter (const ContactVoice& voice) { return voice.sampleCounter; }
    // The value modulo 64 places the voice within its coefficient rhythm: a counter of 17 is 47
    // steps short of the next recomputation at 64.
    static void setSampleCounter (ContactVoice& voice, std::uint32_t value) { voice.sampleCounter = value; }

    // Inverts the one-pole formula coefficient = 1 - exp (-2 pi f / rate). For 7360 Hz at a rate
    // of 32000 the exponent is -1.445 and the coefficient about 0.764; feeding 0.764 back gives
    // about 7360 again. The coefficient must stay below 1, or the logarithm has no finite value.
    static double cornerHz (double coefficient, double rate)
    {
        return -std::log (1.0 - coefficient) * rate / (2.0 * 3.14159265358979323846);
    }

    // Converts with the rate the voice holds, not the one a test passed to reset. The two differ
    // when the voice caps an extreme rate, and the wrong one would scale the result.
    static double lowEdgeHz (const ContactVoice& voice) { return cornerHz (voice.lowCoeff, voice.modelRate); }
    static double highEdgeHz (const ContactVoice& voice) { return cornerHz (voice.highCoeff, voice.modelRate); }

    /** Seconds for the rings of a material to fall by 60 dB. */
    static double ringDecaySeconds (const ContactVoice& voice, int material)
    {
        // A ring shrinks by the factor ringR per sample, so it takes log (0.001) / log (ringR)
        // samples to reach a thousandth, which is -60 dB. At 192000 Hz a decay of 0.012 s is 2304
        // samples and a factor near 0.997. Both logarithms are negative for a factor between 0 and
        // 1, so the quotient is positive.
        return std::log (0.001) / (std::log (voice.ringR[material]) * voice.modelRate);
    }
};

namespace
{
using Access = ContactVoiceTestAccess;

constexpr double pi = 3.14159265358979323846;
// The positions match the integers stored in VoiceParameters::material and behavior. The strings
// also become parts of test names, so they must stay free of spaces and punctuation.
const char* const materialNames[] = { "Wire", "SheetMetal", "Wood", "Paper" };
const char* const behaviorNames[] = { "Buzz", "Rattle", "Scrape" };

/** A drum-like test signal: decaying low and mid tones, a sustained tone and a
    burst of deterministic noise, loud enough to make every material touch. */
double testSignal (int i, double rate)
{
    const double t = i / rate;
    // The drum hit restarts every 90 ms, which is 17280 samples at 192000 Hz. By then the envelope
    // has fallen to exp (-2.7), about 0.07.
    const double beat = std::fmod (t, 0.09);
    const double envelope = std::exp (-beat * 30.0);
    // The noise depends on the sample index alone, so separate voices and separate runs see the
    // same burst. The multiplication is unsigned because it overflows on purpose, and unsigned
    // overflow wraps in a defined way.
    std::uint32_t hash = static_cast<std::uint32_t> (i) * 2654435761u;
    hash ^= hash >> 15;
    // Maps the low 16 bits to the range from -1 up to just below 1: 0 gives -1, 32768 gives 0 and
    // 65535 gives 0.99997.
    const double noise = (hash & 0xffff) / 32768.0 - 1.0;
    // Noise sounds in the first 4 ms of a beat, 768 samples at 192000 Hz. The amplitudes add up to
    // at most 0.9 + 0.5 + 0.25 + 0.6 = 2.25, the figure to use when choosing an input gain.
    return envelope * (0.9 * std::sin (2.0 * pi * 95.0 * t) + 0.5 * std::sin (2.0 * pi * 660.0 * t))
         + 0.25 * std::sin (2.0 * pi * 2300.0 * t) + (beat < 0.004 ? 0.6 * noise : 0.0);
}

VoiceParameters withMaterialAndBehavior (int material, int behavior)
{
    // Fields not set here keep the defaults of VoiceParameters, so tests built on this helper
    // follow any change to those defaults.
    VoiceParameters p;
    p.material = material;
    p.behavior = behavior;
    return p;
}

/** A parameter change that happens at a given sample of a run. */
struct Change
{
    // Applied before the sample with this index is processed. A list of changes must be in
    // strictly rising order, because the runner waits for the next entry alone and applies at most
    // one per sample; a repeated or earlier index would block the entries after it.
    int atSample;
    VoiceParameters parameters;
};

struct ReferenceCase
{
    // Doubles as the name of the generated test, so it must be unique among the cases and made of
    // letters, digits or underscores.
    std::string name;
    double modelRate;
    VoiceParameters parameters;
    std::vector<Change> changes;
    // Multiplies the test signal. Cases that leave out this last value in their braces run at
    // unity gain.
    double inputGain = 1.0;
};

// GoogleTest finds this function by argument-dependent lookup when it prints a parameter, so it
// has to live in the same namespace as ReferenceCase. Without it a failure would show the raw
// bytes of the struct.
void PrintTo (const ReferenceCase& c, std::ostream* os)
{
    *os << c.name << " at " << c.modelRate << " Hz";
}

// Builds 28 cases: the 12 pairs of material and behaviour at default settings, the same 12 at
// extreme settings, one low model rate, one soft setting and two runs whose parameters change on
// the way.
std::vector<ReferenceCase> referenceCases()
{
    std::vector<ReferenceCase> cases;

    for (int material = 0; material < 4; ++material)
        for (int behavior = 0; behavior < 3; ++behavior)
            cases.push_back ({ std::string (materialNames[material]) + behaviorNames[behavior], 192000.0,
                               withMaterialAndBehavior (material, behavior), {} });

    // Shared starting point for the hard cases. The low-rate case and the parameter jumps further
    // down copy it too, so a change here reaches well beyond the loop that follows.
    VoiceParameters extreme;
    extreme.contact = 1.0;
    extreme.tightness = 1.0;
    extreme.weight = 0.0;
    extreme.sensitivity = 24.0;
    extreme.decay = 1800.0;

    for (int behavior = 0; behavior < 3; ++behavior)
    {
        auto p = extreme;
        p.behavior = behavior;

        for (int material = 0; material < 4; ++material)
        {
            p.material = material;
            // A gain of 4 brings the test signal to at most 4 * 2.25 = 9, still under the limit of
            // 16 that the voice puts on its input, so the comparison is not run on a clipped
            // signal.
            cases.push_back ({ std::string ("Extreme") + materialNames[material] + behaviorNames[behavior], 192000.0, p, {}, 4.0 });
        }
    }

    auto lowRate = extreme;
    // The requested high edge of 18000 Hz lies above half of the 32000 Hz model rate. The case
    // therefore compares how the voice and the reference limit the band edges as well as how they
    // sound.
    lowRate.lowEdge = 30.0;
    lowRate.highEdge = 18000.0;
    lowRate.tone = 1.0;
    lowRate.behavior = 2;
    cases.push_back ({ "ExtremeAtModelRate32000", 32000.0, lowRate, {}, 4.0 });

    VoiceParameters soft;
    soft.contact = 0.8;
    soft.tightness = 0.0;
    soft.weight = 1.0;
    soft.decay = 20.0;
    soft.sensitivity = -6.0;
    soft.tone = 0.0;
    soft.material = 2;
    cases.push_back ({ "SoftAtModelRate176400", 176400.0, soft, {}, 2.0 });

    // Material and behaviour switches, including ones that interrupt a cross-fade.
    cases.push_back ({ "SwitchMaterialsAndBehaviors", 192000.0, VoiceParameters {},
                       { { 6000, withMaterialAndBehavior (3, 0) },
                         { 9000, withMaterialAndBehavior (1, 2) },
                         { 20000, withMaterialAndBehavior (2, 1) },
                         { 21000, withMaterialAndBehavior (0, 2) },
                         { 40000, withMaterialAndBehavior (3, 1) } } });

    // Continuous parameters moving while coefficients are being recomputed.
    auto swept = extreme;
    swept.material = 1;
    swept.lowEdge = 400.0;
    swept.highEdge = 900.0;
    cases.push_back ({ "ParameterJumps", 96000.0, VoiceParameters {},
                       { { 3000, extreme }, { 17000, swept }, { 30001, soft } } });

    return cases;
}

class ContactVoiceMatchesReference : public ::testing::TestWithParam<ReferenceCase>
{
};

/** Runs the lane-parallel voice (with the given kernel) and the reference side
    by side and returns the largest difference of any output or readout. */
double largestDifference (const ReferenceCase& c, bool baselineKernel)
{
    // Both voices are rebuilt for each call, so the baseline and AVX2 runs of a case start from
    // the same state and their results can be compared.
    ContactVoice voice;
    ReferenceContactVoice reference;

    // The kernel is switched before any sample is processed, so the whole run measures one kernel.
    if (baselineKernel)
        Access::useBaselineKernel (voice);

    voice.setParameters (c.parameters);
    reference.setParameters (c.parameters);
    voice.reset (c.modelRate);
    reference.reset (c.modelRate);

    // 0.3 s is 57600 samples at 192000 Hz and 9600 at 32000 Hz. Either way it spans three full
    // beats of the test signal, attacks and decays included.
    const int length = static_cast<int> (c.modelRate * 0.3);
    double largest = 0.0;
    size_t nextChange = 0;
    double outputEnergy = 0.0;

    for (int i = 0; i < length; ++i)
    {
        // Both sides receive the change ahead of the same sample. One sample of lag between them
        // would show up as a difference that has nothing to do with the kernel.
        if (nextChange < c.changes.size() && c.changes[nextChange].atSample == i)
        {
            voice.setParameters (c.changes[nextChange].parameters);
            reference.setParameters (c.changes[nextChange].parameters);
            ++nextChange;
        }

        const double x = c.inputGain * testSignal (i, c.modelRate);
        const double expected = reference.process (x);
        const double actual = voice.process (x);
        outputEnergy += expected * expected;

        // The readouts are compared next to the output because internal state can drift apart
        // while the output still agrees, for instance while nothing is touching.
        const double differences[] = { std::abs (actual - expected),
                                       std::abs (voice.getTriggerBand() - reference.getTriggerBand()),
                                       std::abs (voice.getTexturePeak() - reference.getTexturePeak()),
                                       std::abs (voice.getTriggerPeak() - reference.getTriggerPeak()),
                                       std::abs (voice.getSurfacePosition() - reference.getSurfacePosition()),
                                       std::abs (voice.getObjectPosition() - reference.getObjectPosition()) };

        // A NaN difference would vanish in std::max, since comparisons with NaN are false and the
        // old value is kept. Turning anything non-finite into infinity makes the caller's limit
        // fail instead.
        for (double d : differences)
            largest = std::max (largest, std::isfinite (d) ? d : std::numeric_limits<double>::infinity());
    }

    // The comparison means nothing if the case produced no texture at all.
    EXPECT_GT (outputEnergy / length, 1.0e-8) << c.name << " is silent";
    return largest;
}

TEST_P (ContactVoiceMatchesReference, OutputAndReadoutsWithin1e6)
{
    const auto& c = GetParam();
    const double baseline = largestDifference (c, true);
    EXPECT_LT (baseline, 1.0e-6) << "baseline kernel";

    // A fresh voice reports the kernel this machine gets by default. Without AVX2 the second run
    // is left out and its difference stays 0, so the test passes on the baseline result alone and
    // the printed AVX2 figure means nothing.
    ContactVoice probe;
    const double wide = Access::usesWideKernel (probe) ? largestDifference (c, false) : 0.0;
    EXPECT_LT (wide, 1.0e-6) << "AVX2 kernel";

    std::printf ("%-32s largest difference: baseline %.3g, AVX2 %.3g\n", c.name.c_str(), baseline, wide);
}

// The generator returns the case name unchanged, which gives readable test filters in place of
// numbered ones.
INSTANTIATE_TEST_SUITE_P (Cases, ContactVoiceMatchesReference, ::testing::ValuesIn (referenceCases()),
                          [] (const auto& testInfo) { return testInfo.param.name; });

//==============================================================================
VoiceParameters contactZero (int material, int behavior)
{
    // Takes the sensitivity, tightness and weight of the extreme cases, so that silence in the
    // test below must come from contact being 0 and not from gentle settings.
    auto p = withMaterialAndBehavior (material, behavior);
    p.contact = 0.0;
    p.sensitivity = 24.0;
    p.tightness = 1.0;
    p.weight = 0.0;
    return p;
}

TEST (ContactVoice, ContactZeroNeverTouches)
{
    // A 1 kHz sine, a 1 kHz square wave (half period 96 samples), a 192 Hz square wave at the
    // input limit of 16, and the drum signal scaled far past that limit.
    const std::function<double (int)> inputs[] = {
        [] (int i) { return std::sin (2.0 * pi * 1000.0 * i / 192000.0); },
        [] (int i) { return (i / 96) % 2 == 0 ? 1.0 : -1.0; },
        [] (int i) { return (i / 500) % 2 == 0 ? 16.0 : -16.0; },
        [] (int i) { return 16.0 * testSignal (i, 192000.0); },
    };

    for (int material = 0; material < 4; ++material)
    {
        for (int behavior = 0; behavior < 3; ++behavior)
        {
            for (const auto& input : inputs)
            {
                ContactVoice voice;
                voice.setParameters (contactZero (material, behavior));
                voice.reset (192000.0);
                double largest = 0.0;
                double largestSurface = 0.0;

                // 20000 samples cover one whole 17280-sample beat and the attack of the next.
                for (int i = 0; i < 20000; ++i)
                {
                    largest = std::max (largest, std::abs (voice.process (input (i))));
                    largestSurface = std::max (largestSurface, std::abs (voice.getSurfacePosition()));
                }

                // Exact zero is required rather than a small tolerance: without contact nothing
                // may leak into the texture. The surface check two lines on keeps a voice that
                // ignores its input from passing.
                EXPECT_EQ (largest, 0.0) << materialNames[material] << behaviorNames[behavior];
                EXPECT_EQ (voice.getTexturePeak(), 0.0);
                EXPECT_GT (largestSurface, 0.5) << "the surface must actually move";
            }
        }
    }
}

TEST (ContactVoice, SurfaceStaysWithinItsRangeAtFullDrive)
{
    VoiceParameters p;
    p.sensitivity = 24.0;
    p.contact = 1.0;
    ContactVoice voice;
    voice.setParameters (p);
    voice.reset (192000.0);
    double largest = 0.0;

    for (int i = 0; i < 40000; ++i)
    {
        // The sine peaks at the input limit with the highest sensitivity used in these tests, and
        // 40000 samples give it about 104 cycles to settle.
        voice.process (16.0 * std::sin (2.0 * pi * 500.0 * i / 192000.0));
        largest = std::max (largest, std::abs (voice.getSurfacePosition()));
    }

    // The two bounds work together. The upper one catches a surface that escapes its range, the
    // lower one a drive too weak to come near the end of it.
    EXPECT_LE (largest, 0.86);
    EXPECT_GT (largest, 0.85);
}

TEST (ContactVoice, SilenceLetsTheTextureDieAway)
{
    for (int material = 0; material < 4; ++material)
    {
        for (int behavior = 0; behavior < 3; ++behavior)
        {
            auto p = withMaterialAndBehavior (material, behavior);
            p.contact = 1.0;
            ContactVoice voice;
            voice.setParameters (p);
            voice.reset (192000.0);
            double loud = 0.0;

            // 100 ms of signal, a little over one beat, sets the voice sounding before the input
            // stops.
            for (int i = 0; i < 19200; ++i)
                loud = std::max (loud, std::abs (voice.process (testSignal (i, 192000.0))));

            double tail = 0.0;

            for (int i = 0; i < 3 * 192000; ++i)
            {
                const double w = voice.process (0.0);

                // Two seconds of silence pass unmeasured, and the largest output of the third
                // second is the tail. The rings get that time to die out before the strict limit
                // applies.
                if (i >= 2 * 192000)
                    tail = std::max (tail, std::abs (w));
            }

            EXPECT_GT (loud, 1.0e-3) << materialNames[material] << behaviorNames[behavior];
            EXPECT_LT (tail, 1.0e-7) << materialNames[material] << behaviorNames[behavior];
            EXPECT_LT (voice.getTexturePeak(), 1.0e-6);
        }
    }
}

TEST (ContactVoice, NonFiniteInputCountsAsSilence)
{
    const double nonFinite[] = { std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                                 -std::numeric_limits<double>::infinity() };

    for (double bad : nonFinite)
    {
        VoiceParameters p;
        p.contact = 1.0;
        p.behavior = 2;
        ContactVoice voice, clean;

        for (auto* v : { &voice, &clean })
        {
            v->setParameters (p);
            v->reset (192000.0);
        }

        for (int i = 0; i < 30000; ++i)
        {
            // Bad values come both singly, at every seventh sample from the very first one, and as
            // an unbroken run from 10001 to 10499. That covers recovery after one sample as well
            // as state held over a long stretch.
            const bool poisoned = (i % 7 == 0) || (i > 10000 && i < 10500);
            const double x = testSignal (i, 192000.0);
            const double w = voice.process (poisoned ? bad : x);
            const double expected = clean.process (poisoned ? 0.0 : x);

            ASSERT_TRUE (std::isfinite (w));
            // Finite output is not enough: the result must equal that of a voice fed 0.0 in the
            // same places, so a bad sample may leave no trace in the state.
            ASSERT_EQ (w, expected) << "sample " << i;
        }

        EXPECT_TRUE (std::isfinite (voice.getTriggerBand()));
        EXPECT_TRUE (std::isfinite (voice.getObjectPosition()));
        EXPECT_TRUE (std::isfinite (voice.getTexturePeak()));
    }
}

TEST (ContactVoice, InputIsLimitedTo16)
{
    ContactVoice voice, limited;

    for (auto* v : { &voice, &limited })
    {
        VoiceParameters p;
        p.contact = 1.0;
        v->setParameters (p);
        v->reset (192000.0);
    }

    for (int i = 0; i < 20000; ++i)
    {
        // The input alternates every 300 samples between 1e30 and -40, which the second voice
        // receives as 16 and -16. Exact equality shows that the limit is applied before anything
        // else can see the larger value.
        const double x = (i / 300) % 2 == 0 ? 1.0e30 : -40.0;
        ASSERT_EQ (voice.process (x), limited.process (std::clamp (x, -16.0, 16.0)));
    }
}

TEST (ContactVoice, ResetReturnsToRest)
{
    VoiceParameters p;
    p.contact = 0.9;
    p.behavior = 1;
    ContactVoice used, fresh;
    used.setParameters (p);
    used.reset (192000.0);

    for (int i = 0; i < 5000; ++i)
        used.process (testSignal (i, 192000.0));

    // Resets at the same rate and without setting parameters again, so the parameters have to
    // survive the reset while the signal state does not.
    used.reset (192000.0);
    EXPECT_EQ (used.getTriggerBand(), 0.0);
    EXPECT_EQ (used.getTexturePeak(), 0.0);
    EXPECT_EQ (used.getTriggerPeak(), 0.0);
    EXPECT_EQ (used.getSurfacePosition(), 0.0);
    EXPECT_EQ (used.getObjectPosition(), 0.0);

    // Readouts at zero do not prove that hidden state such as rings or smoothing is cleared.
    // Matching a voice that has never run, sample by sample, does so for whatever affects the
    // output.
    fresh.setParameters (p);
    fresh.reset (192000.0);

    for (int i = 0; i < 5000; ++i)
    {
        const double x = testSignal (i, 192000.0);
        ASSERT_EQ (used.process (x), fresh.process (x)) << "sample " << i;
        ASSERT_EQ (used.getTriggerBand(), fresh.getTriggerBand());
    }
}

TEST (ContactVoice, BothKernelsComputeIdenticalSamples)
{
    // The AVX2 build must not change a single bit: the mechanism is chaotic at
    // hard settings, so any rounding difference would grow into a new sound.
    // The AVX2 kernel comes built twice, for 16 and (with AVX-512VL and DQ) for
    // 32 vector registers and one-step limits; on a machine without them both
    // voices run the same.
    ContactVoice wide, wideSixteen, baseline;

    if (! Access::usesWideKernel (wide))
        GTEST_SKIP() << "no AVX2 on this machine";

    Access::useBaselineKernel (baseline);
    Access::useSixteenRegisters (wideSixteen);
    VoiceParameters p;
    p.contact = 1.0;
    p.tightness = 1.0;
    p.weight = 0.0;
    p.sensitivity = 24.0;
    p.material = 1;

    for (auto* v : { &wide, &wideSixteen, &baseline })
    {
        v->setParameters (p);
        v->reset (192000.0);
    }

    for (int i = 0; i < 60000; ++i)
    {
        if (i == 20000 || i == 40000)
        {
            // Integer division gives behaviour 1 at sample 20000 and 2 at sample 40000, so the
            // kernels are also compared across two switches.
            p.behavior = i / 20000;
            wide.setParameters (p);
            wideSixteen.setParameters (p);
            baseline.setParameters (p);
        }

        const double x = 4.0 * testSignal (i, 192000.0);
        // Processing a sample advances the voice, so the baseline result is kept in a variable and
        // compared twice instead of being computed twice.
        const double expected = baseline.process (x);
        ASSERT_EQ (wide.process (x), expected) << "sample " << i;
        ASSERT_EQ (wideSixteen.process (x), expected) << "sample " << i;
        ASSERT_EQ (wide.getObjectPosition(), baseline.getObjectPosition());
        ASSERT_EQ (wideSixteen.getObjectPosition(), baseline.getObjectPosition());
    }
}

//==============================================================================
/** A voice run sample by sample through process, next to the same voice run
    in stretches; holds what the stretch path has to reproduce bit for bit. */
struct PerSampleRun
{
    ContactVoice voice;
    // The caller sizes both vectors to the full run before calling run, which writes by index and
    // does not grow them.
    std::vector<float> texture, band;

    void run (const std::vector<float>& input, int start, int length)
    {
        for (int i = start; i < start + length; ++i)
        {
            // Rounded to float because the stretch paths work on float buffers; bits are compared
            // at that precision. The band is read after process so that it belongs to the same
            // sample.
            texture[(size_t) i] = (float) voice.process ((double) input[(size_t) i]);
            band[(size_t) i] = (float) voice.getTriggerBand();
        }
    }
};

void expectSameReadouts (const ContactVoice& expected, const ContactVoice& actual, const std::string& where)
{
    EXPECT_EQ (actual.getTriggerBand(), expected.getTriggerBand()) << where;
    EXPECT_EQ (actual.getTexturePeak(), expected.getTexturePeak()) << where;
    EXPECT_EQ (actual.getTriggerPeak(), expected.getTriggerPeak()) << where;
    EXPECT_EQ (actual.getSurfacePosition(), expected.getSurfacePosition()) << where;
    EXPECT_EQ (actual.getObjectPosition(), expected.getObjectPosition()) << where;
}

/** Number of positions where two runs differ in any bit. */
int countDifferences (const std::vector<float>& a, const std::vector<float>& b)
{
    int differences = 0;

    // Compares bytes instead of using ==, so 0.0 and -0.0 count as different and a NaN equals one
    // with the same bits. The second vector must be at least as long as the first.
    for (size_t i = 0; i < a.size(); ++i)
        differences += std::memcmp (&a[i], &b[i], sizeof (float)) != 0 ? 1 : 0;

    return differences;
}

/** Runs two voices per sample, one in stretches and a pair through processPair,
    all with stretch lengths around the 64-sample coefficient rhythm and with
    parameter changes between stretches, and expects identical bits. */
enum class Kernel
{
    // Asks for the baseline explicitly, while wide leaves a voice on whatever kernel it picked
    // when it was built.
    baseline,
    wide,             // 32 registers where AVX-512VL is present
    wideSixteen       // the AVX2 build for 16 registers, whatever the machine
};

void expectStretchesMatchPerSample (const VoiceParameters& first, const VoiceParameters& second, double inputGain,
                                    Kernel kernel, std::uint32_t secondCounterOffset)
{
    // One round is 1097 samples, or 17 * 64 + 9, so each round starts 9 samples later in the
    // coefficient rhythm than the one before. Over 12 rounds the same lengths meet the
    // recomputation at different offsets.
    const int stretchLengths[] = { 1, 63, 64, 65, 191, 192, 2, 127, 3, 129, 64, 1, 190, 5 };
    constexpr int rounds = 12;
    int total = 0;

    for (int round = 0; round < rounds; ++round)
        for (int length : stretchLengths)
            total += length;

    std::vector<float> input0 ((size_t) total), input1 ((size_t) total);

    for (int i = 0; i < total; ++i)
    {
        input0[(size_t) i] = (float) (inputGain * testSignal (i, 192000.0));
        // The second voice gets an inverted signal shifted by 777 samples. With unlike inputs, any
        // mix-up between the two voices of a pair changes the result.
        input1[(size_t) i] = (float) (-inputGain * testSignal (i + 777, 192000.0));
    }

    PerSampleRun perSample0, perSample1;
    ContactVoice single, pair0, pair1;
    ContactVoice* stretchVoices[] = { &single, &pair0, &pair1 };

    for (auto* run : { &perSample0, &perSample1 })
    {
        run->texture.resize ((size_t) total);
        run->band.resize ((size_t) total);
    }

    auto prepare = [&] (ContactVoice& voice, const VoiceParameters& parameters, std::uint32_t counterOffset)
    {
        if (kernel == Kernel::baseline)
            Access::useBaselineKernel (voice);
        else if (kernel == Kernel::wideSixteen)
            Access::useSixteenRegisters (voice);

        voice.setParameters (parameters);
        voice.reset (192000.0);
        // The counter is set after reset so that reset cannot overwrite it, and the per-sample
        // voice gets the same offset as its counterpart.
        Access::setSampleCounter (voice, counterOffset);
    };

    prepare (perSample0.voice, first, 0);
    prepare (single, first, 0);
    prepare (pair0, first, 0);
    prepare (perSample1.voice, second, secondCounterOffset);
    prepare (pair1, second, secondCounterOffset);

    // The stretch calls work in place: the texture buffers start as copies of the input and are
    // overwritten with the output. The per-sample runs read the untouched originals.
    std::vector<float> singleTexture (input0), pairTexture0 (input0), pairTexture1 (input1);
    std::vector<float> singleBand ((size_t) total), pairBand0 ((size_t) total), pairBand1 ((size_t) total);
    int start = 0;

    for (int round = 0; round < rounds; ++round)
    {
        for (size_t k = 0; k < std::size (stretchLengths); ++k)
        {
            // The stretches with k = 4 and k = 9 begin with a parameter change, which makes 24
            // changes in a run. They start 193 and 708 samples into a round, neither a multiple of
            // 64.
            const int length = stretchLengths[k];

            // Parameters move between stretches now and then, while the voices are mid-rhythm.
            if (k % 5 == 4)
            {
                // Copies the original parameters each time, so changes do not pile up and the
                // values stay in range: contact runs from 0.55 to 0.91, tightness from 0 to 0.9
                // and decay from 30 to 1680.
                auto moved0 = first;
                auto moved1 = second;
                moved0.contact = 0.55 + 0.09 * (double) (round % 5);
                moved0.material = (round + (int) k) % 4;
                moved0.behavior = round % 3;
                moved0.lowEdge = round % 2 == 0 ? 60.0 : 900.0;
                moved1.tightness = 0.1 * (double) (round % 10);
                moved1.decay = 30.0 + 150.0 * (double) round;
                moved1.behavior = (round + 1) % 3;
                perSample0.voice.setParameters (moved0);
                single.setParameters (moved0);
                pair0.setParameters (moved0);
                perSample1.voice.setParameters (moved1);
                pair1.setParameters (moved1);
            }

            perSample0.run (input0, start, length);
            perSample1.run (input1, start, length);
            single.processBlock (singleTexture.data() + start, singleBand.data() + start, length);
            ContactVoice::processPair (pair0, pair1, pairTexture0.data() + start, pairBand0.data() + start,
                                       pairTexture1.data() + start, pairBand1.data() + start, length);
            start += length;

            const auto where = "after sample " + std::to_string (start);
            // Checking the readouts after each stretch names the first place where the paths part,
            // whereas the buffer counts at the end merely tell that they did.
            expectSameReadouts (perSample0.voice, single, "processBlock " + where);
            expectSameReadouts (perSample0.voice, pair0, "processPair first " + where);
            expectSameReadouts (perSample1.voice, pair1, "processPair second " + where);
        }
    }

    EXPECT_EQ (countDifferences (singleTexture, perSample0.texture), 0);
    EXPECT_EQ (countDifferences (singleBand, perSample0.band), 0);
    EXPECT_EQ (countDifferences (pairTexture0, perSample0.texture), 0);
    EXPECT_EQ (countDifferences (pairBand0, perSample0.band), 0);
    EXPECT_EQ (countDifferences (pairTexture1, perSample1.texture), 0);
    EXPECT_EQ (countDifferences (pairBand1, perSample1.band), 0);

    // Compared modulo 64 because the position in the rhythm is what later samples depend on; the
    // stretch paths are free to keep a different absolute count.
    for (auto* voice : stretchVoices)
        EXPECT_EQ (Access::sampleCounter (*voice) % 64u,
                   Access::sampleCounter (voice == &pair1 ? perSample1.voice : perSample0.voice) % 64u);

    // The comparison means nothing unless both voices actually made texture.
    double energy0 = 0.0, energy1 = 0.0;

    for (int i = 0; i < total; ++i)
    {
        const double texture0 = perSample0.texture[(size_t) i];
        const double texture1 = perSample1.texture[(size_t) i];
        energy0 += texture0 * texture0;
        energy1 += texture1 * texture1;
    }

    EXPECT_GT (energy0 / total, 1.0e-8);
    EXPECT_GT (energy1 / total, 1.0e-8);
}

class StretchesMatchPerSample : public ::testing::TestWithParam<int>
{
};

TEST_P (StretchesMatchPerSample, BitIdenticalForEveryMaterialAndBehavior)
{
    // The index runs from 0 to 11. For 7 the plain voice is material 2 with behaviour 1, and the
    // hard voice is material 3 with behaviour 0, so a pair never shares either setting.
    const int material = GetParam() / 3;
    const int behavior = GetParam() % 3;
    auto plain = withMaterialAndBehavior (material, behavior);
    plain.contact = 0.9;

    // The chaotic corner: full contact, tight and light, hot input.
    auto hard = withMaterialAndBehavior ((material + 1) % 4, (behavior + 2) % 3);
    hard.contact = 1.0;
    hard.tightness = 1.0;
    hard.weight = 0.0;
    hard.sensitivity = 24.0;

    ContactVoice probe;
    const bool haveWide = Access::usesWideKernel (probe);

    for (auto kernel : { Kernel::baseline, Kernel::wide, Kernel::wideSixteen })
    {
        // Without AVX2 the two wide choices would repeat the baseline run, so they are skipped.
        if (kernel != Kernel::baseline && ! haveWide)
            continue;

        SCOPED_TRACE (kernel == Kernel::baseline ? "baseline kernel" : kernel == Kernel::wide ? "AVX2 kernel" : "AVX2 kernel, 16 registers");
        expectStretchesMatchPerSample (plain, hard, 3.0, kernel, 0);
    }
}

INSTANTIATE_TEST_SUITE_P (MaterialsAndBehaviors, StretchesMatchPerSample, ::testing::Range (0, 12),
                          [] (const auto& testInfo)
                          {
                              return std::string (materialNames[testInfo.param / 3]) + behaviorNames[testInfo.param % 3];
                          });

TEST (ContactVoice, PairOutOfStepStillMatchesPerSample)
{
    // Voices at different points of the coefficient rhythm cannot share a
    // loop; processPair must still give each its own exact result.
    auto first = withMaterialAndBehavior (1, 0);
    first.contact = 0.95;
    auto second = withMaterialAndBehavior (3, 2);
    second.contact = 1.0;
    // An offset of 17 keeps the second voice 17 samples ahead in the rhythm for the whole run,
    // since both voices advance by the same lengths.
    expectStretchesMatchPerSample (first, second, 2.0, Kernel::wide, 17);
    expectStretchesMatchPerSample (first, second, 2.0, Kernel::wideSixteen, 17);
    expectStretchesMatchPerSample (first, second, 2.0, Kernel::baseline, 17);
}

TEST (ContactVoice, PairFedOneSignalMatchesPerSample)
{
    // A mono source feeds both voices the same signal; the pair then computes
    // the surface's tanh once for both, which must change nothing.
    auto parameters = withMaterialAndBehavior (2, 2);
    parameters.contact = 0.95;
    parameters.sensitivity = 12.0;
    // One round is 647 samples, or 10 * 64 + 7, so the stretches also shift against the
    // coefficient rhythm from round to round.
    const int lengths[] = { 192, 61, 1, 130, 64, 192, 7 };
    int total = 0;

    for (int round = 0; round < 6; ++round)
        for (int length : lengths)
            total += length;

    std::vector<float> input ((size_t) total);

    for (int i = 0; i < total; ++i)
        input[(size_t) i] = (float) (2.0 * testSignal (i, 192000.0));

    // One per-sample run serves as the expected result for both voices, which share parameters,
    // input and counter position.
    PerSampleRun perSample;
    perSample.texture.resize ((size_t) total);
    perSample.band.resize ((size_t) total);
    ContactVoice pair0, pair1;

    for (auto* voice : { &perSample.voice, &pair0, &pair1 })
    {
        voice->setParameters (parameters);
        voice->reset (192000.0);
    }

    std::vector<float> texture0 (input), texture1 (input), band0 ((size_t) total), band1 ((size_t) total);
    int start = 0;

    for (int round = 0; round < 6; ++round)
        for (int length : lengths)
        {
            perSample.run (input, start, length);
            ContactVoice::processPair (pair0, pair1, texture0.data() + start, band0.data() + start, texture1.data() + start,
                                       band1.data() + start, length);
            start += length;
            expectSameReadouts (perSample.voice, pair0, "first after sample " + std::to_string (start));
            expectSameReadouts (perSample.voice, pair1, "second after sample " + std::to_string (start));
        }

    EXPECT_EQ (countDifferences (texture0, perSample.texture), 0);
    EXPECT_EQ (countDifferences (texture1, perSample.texture), 0);
    EXPECT_EQ (countDifferences (band0, perSample.band), 0);
    EXPECT_EQ (countDifferences (band1, perSample.band), 0);

    double energy = 0.0;

    for (float t : perSample.texture)
        energy += (double) t * (double) t;

    EXPECT_GT (energy / total, 1.0e-8);
}

// Handles four values as two pairs, so that its results line up with one call of the four-lane
// version.
void baselineTanh (const double* inputs, double* outputs)
{
    for (int half = 0; half < 4; half += 2)
        lanes::store (outputs + half, lanes::tanh (lanes::load<lanes::Double2> (inputs + half)));
}

#if JANGLEBOLT_HAS_AVX_LANES
// Four-lane vectors belong in functions built for AVX2, like the voice's own.
__attribute__ ((target ("avx2"))) void wideTanh (const double* inputs, double* outputs)
{
    // Call this after checking that the processor has AVX2; elsewhere the instructions would stop
    // the program.
    lanes::store (outputs, lanes::tanh (lanes::load<lanes::Double4> (inputs)));
}
#else
constexpr auto wideTanh = baselineTanh; // never asked for: the processor has no wider lanes
#endif

// Unlike ==, this tells 0.0 from -0.0 and lets a NaN match one with identical bits.
bool sameBits (double a, double b) { return std::memcmp (&a, &b, sizeof (double)) == 0; }

// The inputs the engine meets (surface and texture arguments, scrape speeds,
// auto gain corrections in dB) and the edges: zeros, subnormals, huge
// values, infinities and NaN.
std::vector<double> mathsInputs()
{
    std::vector<double> inputs { 0.0, -0.0, 4.9e-324, -4.9e-324, 2.2e-308, 1.0e-300, -1.0e-300, 1.0e300, -1.0e300,
                                 std::numeric_limits<double>::max(), std::numeric_limits<double>::infinity(),
                                 -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN() };
    // About 87,600 steps at three scales. The plain scale reaches deep into the flat ends of tanh,
    // while the factor 1e-9 gives arguments up to 4e-8, where tanh is almost the argument itself.
    for (double x = -40.0; x <= 40.0; x += 0.000913)
        for (double scale : { 1.0, 1.0e-3, 1.0e-9 })
            inputs.push_back (x * scale);
    return inputs;
}
} // namespace

// Every width of every per-sample function gives SLEEF's portable value, bit
// for bit: the lane forms the kernel inlines and the array forms it calls,
// for each width this processor has.
TEST (Maths, EveryWidthGivesThePortableValue)
{
    const auto inputs = mathsInputs();
    const bool haveWide = maths::processorHas (maths::LaneWidth::avx2);
    size_t differences = 0;

    for (size_t i = 0; i + 4 <= inputs.size(); i += 4)
    {
        double baseline[4], wide[4];
        baselineTanh (inputs.data() + i, baseline);
        if (haveWide)
            wideTanh (inputs.data() + i, wide);
        else
            std::copy (baseline, baseline + 4, wide);

        for (int k = 0; k < 4; ++k)
        {
            const double expected = Sleef_cinz_tanhd1_u35purec (inputs[i + (size_t) k]);
            // NaN results are accepted whatever their bits, because sign and payload may differ
            // between widths; other values must match exactly.
            const bool bothNaN = std::isnan (expected) && std::isnan (baseline[k]) && std::isnan (wide[k]);
            differences += (bothNaN || (sameBits (baseline[k], expected) && sameBits (wide[k], expected))) ? 0 : 1;
        }
        ASSERT_EQ (differences, 0u) << "near " << inputs[i];
    }

    for (auto width : { maths::LaneWidth::sse2, maths::LaneWidth::avx2, maths::LaneWidth::avx512 })
    {
        // Running a width the processor lacks would raise an illegal instruction.
        if (! maths::processorHas (width))
            continue;
        SCOPED_TRACE ((int) width);

        // Odd counts: the last group is padded.
        std::vector<double> tanhs (inputs.begin(), inputs.end() - 3);
        maths::tanhInPlace (width, tanhs.data(), (int) tanhs.size());
        std::vector<double> decibels;
        // fmod keeps finite values between -24 and 24 dB. Infinities pass through unchanged,
        // because fmod would turn them into NaN and the infinite inputs would go untested.
        for (double x : inputs)
            decibels.push_back (std::isfinite (x) ? std::fmod (x, 24.0) : x);
        std::vector<double> gains (decibels.size() - 1);
        maths::decibelsToGains (width, decibels.data(), gains.data(), (int) gains.size());

        for (size_t i = 0; i < tanhs.size(); ++i)
        {
            const double expected = Sleef_cinz_tanhd1_u35purec (inputs[i]);
            ASSERT_TRUE (sameBits (tanhs[i], expected) || (std::isnan (expected) && std::isnan (tanhs[i]))) << inputs[i];
        }
        for (size_t i = 0; i < gains.size(); ++i)
        {
            // A gain is 10 to the power dB / 20, so 6 dB gives about 1.995. The rounding of this
            // division is part of the expected bits.
            const double expected = Sleef_cinz_exp10d1_u35purec (decibels[i] / 20.0);
            ASSERT_TRUE (sameBits (gains[i], expected) || (std::isnan (expected) && std::isnan (gains[i]))) << decibels[i];
        }
    }

    // The kernel leaves out tanh of a silent band: that is only right while
    // tanh (+-0) is +-0, sign included.
    EXPECT_TRUE (sameBits (maths::tanh (0.0), 0.0));
    EXPECT_TRUE (sameBits (maths::tanh (-0.0), -0.0));
    // The true value lies below 1 by far less than a double can hold, so the result has to be
    // exactly 1.
    EXPECT_EQ (maths::tanh (100.0), 1.0);
}

namespace
{
#if JANGLEBOLT_HAS_AVX_LANES && ! defined (__clang__)
// The one-instruction clamp exists for functions built for AVX-512DQ and VL.
__attribute__ ((target ("avx2,avx512f,avx512vl,avx512dq"))) void magnitudeAndPlainClamp (const double* inputs, double limit,
                                                                                         double* magnitude, double* plain)
{
    const auto v = lanes::load<lanes::Double4> (inputs);
    lanes::store (magnitude, lanes::clampMagnitude (v, limit));
    lanes::store (plain, lanes::clamp (v, -limit, limit));
}

TEST (DoubleLanes, ClampMagnitudeMatchesClampForEveryNumber)
{
    __builtin_cpu_init();

    // Checked at run time because the clamp function is built for these instructions whatever
    // machine the test later runs on.
    if (! (__builtin_cpu_supports ("avx512f") && __builtin_cpu_supports ("avx512vl") && __builtin_cpu_supports ("avx512dq")))
        GTEST_SKIP() << "no AVX-512DQ/VL on this machine";

    // Around and at the limits, signed zeros, subnormals, infinities and
    // values of every size: the bits must be clamp's.
    const double tiny = std::numeric_limits<double>::denorm_min();
    const double infinity = std::numeric_limits<double>::infinity();
    std::vector<double> values { 0.0, -0.0, tiny, -tiny, infinity, -infinity, std::numeric_limits<double>::max(),
                                 -std::numeric_limits<double>::max(), std::numeric_limits<double>::min() };

    for (double limit : { 2.0, 3.0, 24000.0, 1.0e9 })
        for (double x : { limit, std::nextafter (limit, 0.0), std::nextafter (limit, infinity) })
        {
            values.push_back (x);
            values.push_back (-x);
        }

    // Steps by a factor of 1.37 through 600 powers of ten, giving about 4,400 magnitudes with both
    // signs.
    for (double x = 1.0e-300; x < 1.0e300; x *= 1.37)
    {
        values.push_back (x);
        values.push_back (-x);
    }

    // The clamp loads four values at a time, so the list is filled up to a multiple of four to
    // keep the last load inside it.
    while (values.size() % 4 != 0)
        values.push_back (1.0);

    int compared = 0;

    for (double limit : { 2.0, 3.0, 24000.0, 1.0e9 })
        for (size_t i = 0; i < values.size(); i += 4)
        {
            double magnitude[4], plain[4];
            magnitudeAndPlainClamp (values.data() + i, limit, magnitude, plain);

            for (int k = 0; k < 4; ++k, ++compared)
                ASSERT_EQ (std::memcmp (&magnitude[k], &plain[k], sizeof (double)), 0)
                    << values[i + (size_t) k] << " limited to " << limit << ": " << magnitude[k] << " instead of " << plain[k];
        }

    // Guards against lists that have shrunk until the loop proves little; the present ones give
    // about 35,000 comparisons.
    EXPECT_GT (compared, 4000);
}
#endif

//==============================================================================
TEST (ContactVoice, TriggerEdgesAreLimitedByTheModelRate)
{
    struct Case
    {
        double modelRate, low, high, expectedLow, expectedHigh;
    };

    // At 32000 Hz the low edge stops at 6400 Hz, 0.2 of the rate, and the high edge at 7360 Hz,
    // 0.23 of it. The low edge is at least 30 Hz, and the high edge stays at least 1 Hz above the
    // resulting low edge, so a request for 10 and 20 becomes 30 and 31.
    const Case cases[] = {
        { 32000.0, 30.0, 18000.0, 30.0, 7360.0 },
        { 32000.0, 17990.0, 18000.0, 6400.0, 7360.0 },
        { 32000.0, 7000.0, 7100.0, 6400.0, 7100.0 },
        { 192000.0, 17990.0, 18000.0, 17990.0, 18000.0 },
        { 192000.0, 500.0, 200.0, 500.0, 501.0 },        // a high edge below the low edge is raised
        { 192000.0, 10.0, 20.0, 30.0, 31.0 },
        { 1.0e9, 80.0, 12000.0, 80.0, 12000.0 },         // model rate capped, edges untouched
    };

    for (const auto& c : cases)
    {
        VoiceParameters p;
        p.lowEdge = c.low;
        p.highEdge = c.high;
        ContactVoice voice;
        voice.setParameters (p);
        // No sample is processed before the edges are read, so reset itself has to bring the
        // coefficients to the new parameters.
        voice.reset (c.modelRate);
        EXPECT_NEAR (Access::lowEdgeHz (voice), c.expectedLow, c.expectedLow * 1.0e-9) << c.modelRate << " " << c.low;
        EXPECT_NEAR (Access::highEdgeHz (voice), c.expectedHigh, c.expectedHigh * 1.0e-9) << c.modelRate << " " << c.high;
    }
}

TEST (ContactVoice, RingDecayFollowsMaterialScaleWithAFloor)
{
    struct Case
    {
        int material;
        double decayMs, expectedSeconds;
    };

    // The expected times imply factors of 1 for materials 0 and 1, 0.65 for material 2 and 0.28
    // for material 3. So 1800 ms becomes 504 ms for Paper, and 20 ms becomes 13 ms for Wood, just
    // above the floor.
    const Case cases[] = {
        { 3, 20.0, 0.012 },   // Paper: 20 ms * 0.28 is below the 12 ms floor
        { 0, 20.0, 0.020 },
        { 2, 20.0, 0.013 },
        { 3, 1800.0, 0.504 },
        { 1, 1800.0, 1.8 },
        { 2, 5.0, 0.013 },    // below range: clamped to 20 ms first
    };

    for (const auto& c : cases)
    {
        VoiceParameters p;
        p.decay = c.decayMs;
        ContactVoice voice;
        voice.setParameters (p);
        voice.reset (192000.0);
        // The voice keeps its default material while the rings of c.material are read, so the
        // decays must be worked out for materials that are not selected.
        EXPECT_NEAR (Access::ringDecaySeconds (voice, c.material), c.expectedSeconds, c.expectedSeconds * 1.0e-9)
            << materialNames[c.material] << " " << c.decayMs;
    }
}

TEST (ContactVoice, CoefficientRhythmSurvivesCounterWrap)
{
    // Coefficients are recomputed whenever the counter is a multiple of 64.
    // Jumping the counter to just before its wrap keeps that rhythm only if
    // the wrap point is itself a multiple of 64; a voice one sample off the
    // rhythm must sound different, which shows the comparison can fail.
    auto start = [] (ContactVoice& voice, std::uint32_t counter)
    {
        // Parameters are set after the reset here, unlike in most tests, so they are still moving
        // while samples run. With settled parameters the moment of recomputation would hardly
        // matter.
        voice.reset (192000.0);
        Access::setSampleCounter (voice, counter);
        VoiceParameters moved;
        moved.contact = 1.0;
        moved.tightness = 0.1;
        moved.lowEdge = 2000.0;
        moved.decay = 60.0;
        voice.setParameters (moved);
    };

    ContactVoice fromZero, nearWrap, offRhythm;
    start (fromZero, 0);
    // The maximum minus 127 is 2^32 - 128, a multiple of 64 that reaches 0 after 128 samples.
    // Subtracting 126 instead puts the third voice one step ahead of that rhythm.
    start (nearWrap, std::numeric_limits<std::uint32_t>::max() - 127);
    start (offRhythm, std::numeric_limits<std::uint32_t>::max() - 126);

    double offRhythmDifference = 0.0;

    for (int i = 0; i < 4000; ++i)
    {
        const double x = testSignal (i, 192000.0);
        const double expected = fromZero.process (x);
        ASSERT_EQ (nearWrap.process (x), expected) << "sample " << i;
        offRhythmDifference = std::max (offRhythmDifference, std::abs (offRhythm.process (x) - expected));
    }

    // After 4000 samples one counter stands at 4000 and the other at 3872, which shows that the
    // second really did pass through the wrap during the run.
    EXPECT_EQ (Access::sampleCounter (nearWrap), Access::sampleCounter (fromZero) - 128u);
    EXPECT_GT (offRhythmDifference, 1.0e-9);
}

} // namespace
} // namespace janglebolt
