/*
 * Feeds synthetic dry and texture signals to the automatic gain stage one sample at a time and
 * checks the correction it applies, in dB and as a factor. Sources are functions of the sample
 * index, so each run is repeatable; most tests reset a stage, run a source for some milliseconds
 * at 48 kHz and read the result. A small access struct reaches the internal target and sample
 * counter, which the public calls do not show. The last part compares the bulk silence call with
 * sample-by-sample processing, and there the results must be exactly equal.
 */
#include "processor/AutoGainStage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <set>
#include <string>

namespace janglebolt
{

/** Test-only view into the stage (a friend of AutoGainStage). */
struct AutoGainStageTestAccess
{
    // Puts the counter just short of its wrap, which would otherwise take 2^32 samples, about a
    // day of audio at 48 kHz.
    static void setSampleCounter (AutoGainStage& stage, std::uint32_t value) { stage.sampleCounter = value; }
    // Reads the target itself, which moves in steps, whereas getAppliedDb glides towards it.
    static double targetDb (const AutoGainStage& stage) { return stage.targetDb; }
};

namespace
{
constexpr double rate = 48000.0;
constexpr double pi = 3.14159265358979323846;
// About 3.98, the largest factor allowed; its inverse, about 0.25, is the smallest.
const double twelveDbFactor = std::pow (10.0, 12.0 / 20.0);

/** Dry and texture samples of one stereo host sample. */
struct Frame
{
    float dry[2];
    float wet[2];
};

using Source = std::function<Frame (int)>;

Frame silence (int) { return { { 0.0f, 0.0f }, { 0.0f, 0.0f } }; }

// The phase depends on the index alone, so a source picks up where it left off only if the index
// does.
float tone (double frequency, int i) { return (float) std::sin (2.0 * pi * frequency * i / rate); }

/** Dry 440 Hz sine on both channels, texture = scale times the dry signal. */
Source correlated (double scale)
{
    // The blend's level can be worked out by hand here: scale 0.5 at mix 1 halves the amplitude,
    // which needs +6.02 dB.
    return [scale] (int i)
    {
        const float d = 0.5f * tone (440.0, i);
        const auto t = (float) (scale * (double) d);
        return Frame { { d, d }, { t, t } };
    };
}

/** Dry 440 Hz sine, texture an unrelated 1234.5 Hz sine with the given amplitude ratio. */
Source uncorrelated (double scale)
{
    // Besides the different frequency, the right dry channel is inverted, so the products d x t
    // and -d x t cancel when summed over the two channels.
    return [scale] (int i)
    {
        const float d = 0.5f * tone (440.0, i);
        const float t = (float) (0.5 * scale) * tone (1234.5, i);
        return Frame { { d, -d }, { t, t } };
    };
}

// Returns the factor of the last sample, or 1 if there are none. Unless firstIndex is given, each
// call starts the source again at index 0.
float run (AutoGainStage& stage, const Source& source, int samples, double mix, bool enabled, int firstIndex = 0)
{
    float factor = 1.0f;

    for (int i = 0; i < samples; ++i)
    {
        const auto frame = source (firstIndex + i);
        factor = stage.process (frame.dry, frame.wet, 2, mix, enabled);
    }

    return factor;
}

// Rounds to whole samples: 12 ms is 576 samples.
int ms (double milliseconds) { return (int) std::lround (milliseconds * 0.001 * rate); }

//==============================================================================
TEST (AutoGainStage, MixZeroLeavesTheBlendExactlyAlone)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Source sources[] = {
        silence,
        correlated (0.5),
        uncorrelated (50.0),
        [nan] (int) { return Frame { { nan, 1.0f }, { nan, -nan } }; },
    };

    // A negative or NaN mix must behave like zero.
    for (double mix : { 0.0, -0.3, std::numeric_limits<double>::quiet_NaN() })
    {
        for (const auto& source : sources)
        {
            // Even a restored correction must stay out of the way at mix zero, from the first
            // sample on. The comparisons are exact because a factor merely close to 1 would still
            // alter the dry signal.
            for (double initialDb : { 0.0, 6.0, -9.0 })
            {
                AutoGainStage stage;
                stage.reset (rate, true, initialDb);

                for (int i = 0; i < ms (300); ++i)
                {
                    const auto frame = source (i);
                    ASSERT_EQ (stage.process (frame.dry, frame.wet, 2, mix, true), 1.0f) << "mix " << mix << " sample " << i;
                    ASSERT_EQ (stage.getAppliedDb(), 0.0);
                }
            }
        }
    }
}

TEST (AutoGainStage, SettlesOnTheLevelOfTheDrySignal)
{
    struct Case
    {
        std::string name;
        double mix;
        Source source;
        double expectedDb;
    };

    // Expected values come from the blend. With texture -0.5 at mix 0.5 the blend is 0.5d - 0.25d
    // = 0.25d, which would need +12 dB, but the cap from the dry share of 0.5 stops it at +6.02.
    // With silent texture at mix 0.02 the full correction would be 0.175 dB, and 0.4 of that is
    // 0.07 dB, far enough away for the 0.02 tolerance to tell them apart.
    const Case cases[] = {
        { "quarter-power texture, correlated", 1.0, correlated (0.5), 10.0 * std::log10 (4.0) },
        { "quarter-power texture, unrelated", 1.0, uncorrelated (0.5), 10.0 * std::log10 (4.0) },
        { "texture 20 dB quieter stops at +12", 1.0, correlated (0.1), 12.0 },
        { "very loud texture at mix 0.35 stops at -12", 0.35, uncorrelated (100.0), -12.0 },
        { "texture equal to dry at mix 0.5", 0.5, correlated (1.0), 0.0 },
        { "texture cancelling dry: no ratio formed", 0.5, correlated (-1.0), 0.0 },
        { "half-cancelling texture at mix 0.5 is limited by the dry-share cap", 0.5, correlated (-0.5), -20.0 * std::log10 (0.5) },
        { "silent texture at mix 0.02 is scaled down", 0.02, correlated (0.0), -20.0 * std::log10 (0.98) * 0.4 },
    };

    for (const auto& c : cases)
    {
        AutoGainStage stage;
        stage.reset (rate, true, 0.0);
        // Ten seconds lets the smoothing settle to within the tolerance.
        const float factor = run (stage, c.source, ms (10000), c.mix, true);
        EXPECT_NEAR (stage.getAppliedDb(), c.expectedDb, 0.02) << c.name;
        EXPECT_FLOAT_EQ (factor, (float) std::pow (10.0, stage.getAppliedDb() / 20.0)) << c.name;
    }
}

TEST (AutoGainStage, FactorNeverLeavesTwelveDb)
{
    // A silent, a very quiet and a very loud texture push towards both limits. Every sample is
    // checked, so an overshoot on the way counts as well; the tiny margins allow for float
    // rounding.
    for (double scale : { 0.0, 1.0e-4, 1.0e4 })
    {
        for (double mix : { 0.05, 0.35, 0.7, 1.0 })
        {
            AutoGainStage stage;
            stage.reset (rate, true, 0.0);

            for (int i = 0; i < ms (3000); ++i)
            {
                const auto frame = correlated (scale) (i);
                const float factor = stage.process (frame.dry, frame.wet, 2, mix, true);
                ASSERT_LE (factor, (float) twelveDbFactor * 1.000001f);
                ASSERT_GE (factor, (float) (1.0 / twelveDbFactor) * 0.999999f);
            }
        }
    }
}

TEST (AutoGainStage, HoldsItsCorrectionThroughSilence)
{
    // Stop while the correction is still on its way up, then go silent.
    AutoGainStage stage;
    stage.reset (rate, true, 0.0);
    run (stage, correlated (0.5), ms (200), 1.0, true);
    const double beforeSilence = stage.getAppliedDb();
    // The target is about 6 dB, so a value between 0.5 and 5 proves that the correction is still
    // moving. Had it already settled, the hold below would prove nothing.
    ASSERT_GT (beforeSilence, 0.5);
    ASSERT_LT (beforeSilence, 5.0);

    // The first 10 ms of silence still count as signal.
    run (stage, silence, ms (20), 1.0, true);
    const double held = stage.getAppliedDb();
    run (stage, silence, ms (2000), 1.0, true);
    // Exact equality: two seconds of silence must not move the correction at all.
    EXPECT_EQ (stage.getAppliedDb(), held);
    EXPECT_LT (held, 5.0);

    // Moving the mix during the silence lets the correction follow its target again.
    for (int i = 0; i < ms (500); ++i)
    {
        // The mix slides from 1.0 to 0.9 over the half second, while the signal itself stays
        // silent.
        const auto frame = silence (i);
        stage.process (frame.dry, frame.wet, 2, 1.0 - 0.1 * i / ms (500), true);
    }

    EXPECT_GT (stage.getAppliedDb(), held + 1.0);
}

TEST (AutoGainStage, SwitchingFadesOverTwelveMilliseconds)
{
    AutoGainStage stage;
    stage.reset (rate, true, 6.0);
    // After one time constant of 12 ms a fade has 1/e of its distance left, so 6 dB falls to about
    // 2.21 dB.
    const double e = std::exp (-1.0);

    run (stage, silence, ms (12), 1.0, false);
    EXPECT_NEAR (stage.getAppliedDb(), 6.0 * e, 0.01);

    run (stage, silence, ms (400), 1.0, false);
    // Exact zero needs the fade to finish: after some 34 time constants a plain exponential would
    // still leave a tiny remainder, and the factor would not be certain to be exactly 1.
    EXPECT_EQ (stage.getAppliedDb(), 0.0);
    EXPECT_EQ (run (stage, silence, 1, 1.0, false), 1.0f);

    run (stage, silence, ms (12), 1.0, true);
    // The way back up covers 1 - 1/e of the distance, about 3.79 dB.
    EXPECT_NEAR (stage.getAppliedDb(), 6.0 * (1.0 - e), 0.01);

    run (stage, silence, ms (400), 1.0, true);
    // The stage kept its 6 dB while switched off, since silence gives it nothing new to learn
    // from.
    EXPECT_EQ (stage.getAppliedDb(), 6.0);
}

TEST (AutoGainStage, RestoredCorrectionIsClampedAndInForceAtOnce)
{
    struct Case
    {
        bool enabled;
        double initialDb, expectedDb;
    };

    // Finite values are limited to 12 dB either way, non-finite ones become 0, and a stage that
    // starts switched off applies nothing.
    const Case cases[] = {
        { true, 5.0, 5.0 },
        { true, 30.0, 12.0 },
        { true, -30.0, -12.0 },
        { true, std::numeric_limits<double>::quiet_NaN(), 0.0 },
        { true, std::numeric_limits<double>::infinity(), 0.0 },
        { false, 5.0, 0.0 },
    };

    for (const auto& c : cases)
    {
        AutoGainStage stage;
        stage.reset (rate, c.enabled, c.initialDb);
        EXPECT_EQ (stage.getAppliedDb(), c.expectedDb) << c.initialDb;

        // Less than 80 ms of signal: no new target yet, so the restored value stays.
        run (stage, correlated (0.1), ms (60), 1.0, c.enabled);
        // This texture would call for +12 dB, so a target formed too early would show up here.
        EXPECT_EQ (stage.getAppliedDb(), c.expectedDb) << c.initialDb;
    }
}

TEST (AutoGainStage, NonFiniteAndOutOfRangeSamplesStayHarmless)
{
    const float inf = std::numeric_limits<float>::infinity();
    AutoGainStage stage;
    stage.reset (rate, true, 0.0);

    for (int i = 0; i < ms (2000); ++i)
    {
        // NaN, infinity and huge values arrive in changing combinations, mixed with ordinary
        // samples. One bad value kept in a running average would spoil every later factor, so each
        // sample is checked.
        const float d = (i % 3 == 0) ? std::numeric_limits<float>::quiet_NaN() : 0.5f * tone (440.0, i);
        const float dry[2] = { d, (i % 5 == 0) ? inf : 1.0e9f };
        const float wet[2] = { -inf, 0.1f * d };
        const float factor = stage.process (dry, wet, 2, 0.8, true);
        ASSERT_TRUE (std::isfinite (factor));
        ASSERT_TRUE (std::isfinite (stage.getAppliedDb()));
    }
}

TEST (AutoGainStage, UsesOnlyTheGivenChannels)
{
    // Mono looks at channel 0 only; more than two channels count as two.
    AutoGainStage mono, stereo, tooMany;

    for (auto* stage : { &mono, &stereo, &tooMany })
        stage->reset (rate, true, 0.0);

    for (int i = 0; i < ms (3000); ++i)
    {
        const float d = 0.5f * tone (440.0, i);
        // The third channel is loud in both signals, so counting it would shift the result and
        // break the exact comparison with stereo below.
        const float dry[3] = { d, 0.0f, 1.0f };
        const float wet[3] = { 0.5f * d, 0.9f * d, 1.0f };
        mono.process (dry, wet, 1, 1.0, true);
        stereo.process (dry, wet, 2, 1.0, true);
        tooMany.process (dry, wet, 3, 1.0, true);
    }

    EXPECT_NEAR (mono.getAppliedDb(), 10.0 * std::log10 (4.0), 0.02);
    // The dry right channel is silent, so the dry power is 1 against 0.25 + 0.81 = 1.06 for the
    // texture, giving about -0.25 dB.
    EXPECT_NEAR (stereo.getAppliedDb(), 10.0 * std::log10 (1.0 / (0.25 + 0.81)), 0.02);
    EXPECT_EQ (tooMany.getAppliedDb(), stereo.getAppliedDb());
}

TEST (AutoGainStage, TargetRhythmSurvivesCounterWrap)
{
    // The target is recomputed when the sample counter is a multiple of 64.
    // Started 3 samples before the wrap, the updates must land on samples
    // 3, 67, 131, ... and nowhere else.
    AutoGainStage stage;
    stage.reset (rate, true, 0.0);
    // Learns from 200 ms of signal first, so that a target exists before the counter is moved.
    run (stage, correlated (0.5), ms (200), 1.0, true);
    // Three samples before the wrap: samples 0 to 2 use up the last values, and sample 3 finds the
    // counter at 0.
    AutoGainStageTestAccess::setSampleCounter (stage, std::numeric_limits<std::uint32_t>::max() - 2);

    std::set<int> changes;
    double previous = AutoGainStageTestAccess::targetDb (stage);

    for (int i = 0; i < 400; ++i)
    {
        // A texture that keeps getting quieter, so every update moves the target.
        const float d = 0.5f * tone (440.0, i);
        // The scale falls from 0.5 to about 0.1 over the 400 samples and never reaches zero or
        // changes sign.
        const float t = (float) (0.5 - 0.001 * i) * d;
        const float dry[2] = { d, d };
        const float wet[2] = { t, t };
        stage.process (dry, wet, 2, 1.0, true);

        const double target = AutoGainStageTestAccess::targetDb (stage);

        if (target != previous)
            changes.insert (i);

        previous = target;
    }

    // From 3 in steps of 64 the last update is at 387; the next, 451, lies beyond the loop.
    EXPECT_EQ (changes, (std::set<int> { 3, 67, 131, 195, 259, 323, 387 }));
}

TEST (AutoGainStage, LowHostRatesWorkAtTheFloorRate)
{
    // Below 8 kHz (and for nonsense rates) the stage runs its timing at 8 kHz.
    for (double hostRate : { 4000.0, 0.0, -1.0, std::numeric_limits<double>::quiet_NaN() })
    {
        AutoGainStage stage;
        stage.reset (hostRate, true, 0.0);

        // Ten seconds at 8 kHz. The sine is computed for that rate too, since the shared tone
        // function assumes 48 kHz.
        for (int i = 0; i < 8000 * 10; ++i)
        {
            const float d = 0.5f * (float) std::sin (2.0 * pi * 440.0 * i / 8000.0);
            const float dry[2] = { d, d };
            const float wet[2] = { 0.5f * d, 0.5f * d };
            stage.process (dry, wet, 2, 1.0, true);
        }

        EXPECT_NEAR (stage.getAppliedDb(), 10.0 * std::log10 (4.0), 0.02) << hostRate;
    }
}

} // namespace
} // namespace janglebolt

namespace janglebolt
{
namespace
{
// One situation in which silence may find the stage. The name also becomes part of the test's
// name, so it may hold letters and digits only.
struct SilenceCase
{
    const char* name;
    int signalSamples;    // of loud signal with texture before the silence
    double mixDuringSilence;
    bool enabledDuringSilence;
    int silenceSamples;
};

// GoogleTest finds this by its name and argument types and prints the case name instead of the raw
// bytes of the struct.
void PrintTo (const SilenceCase& c, std::ostream* os)
{
    *os << c.name;
}

class AutoGainSilence : public ::testing::TestWithParam<SilenceCase>
{
};
} // namespace

// The processor's resting path hands whole stretches of silence to
// processSilence; it must leave the stage exactly as sample-by-sample
// processing of zeros does, whatever state the silence finds it in.
TEST_P (AutoGainSilence, StretchesOfSilenceMatchSampleBySample)
{
    const auto& c = GetParam();
    AutoGainStage bySample, byStretch;
    for (auto* stage : { &bySample, &byStretch })
    {
        // Both stages get the same start and the same signal, so any later difference comes from
        // how the silence was processed.
        stage->reset (rate, true, 3.0);
        for (int i = 0; i < c.signalSamples; ++i)
        {
            const float dry[2] = { 0.5f * tone (220.0, i), 0.4f * tone (330.0, i) };
            const float wet[2] = { 0.2f * tone (1900.0, i), 0.3f * tone (2500.0, i) };
            stage->process (dry, wet, 2, 0.6, true);
        }
    }

    const float zeros[2] = { 0.0f, 0.0f };
    // Stretch lengths run 1, 10, 37, 118, 361, 90 and so on, up to 1006 at most, so they begin and
    // end at varying distances from the 64-sample target updates.
    for (int done = 0, stretch = 1; done < c.silenceSamples; done += stretch, stretch = stretch * 3 % 1000 + 7)
    {
        // The last stretch is cut to what is left, so both stages see the same number of samples.
        const int length = std::min (stretch, c.silenceSamples - done);
        for (int i = 0; i < length; ++i)
            bySample.process (zeros, zeros, 2, c.mixDuringSilence, c.enabledDuringSilence);
        byStretch.processSilence (length, c.mixDuringSilence, c.enabledDuringSilence);
        ASSERT_EQ (bySample.getAppliedDb(), byStretch.getAppliedDb()) << "after " << done + length;
        // The target is compared too, because a difference there might not yet show in the applied
        // value.
        ASSERT_EQ (AutoGainStageTestAccess::targetDb (bySample), AutoGainStageTestAccess::targetDb (byStretch));
    }

    // Signal afterwards meets the same state: the same gains, sample for sample.
    for (int i = 0; i < 20000; ++i)
    {
        // Running averages and counters are not compared directly; 20000 samples of new signal
        // would bring a difference in them to light.
        const float dry[2] = { 0.3f * tone (150.0, i), 0.3f * tone (150.0, i) };
        const float wet[2] = { 0.4f * tone (3100.0, i), 0.1f * tone (700.0, i) };
        ASSERT_EQ (bySample.process (dry, wet, 2, 0.8, true), byStretch.process (dry, wet, 2, 0.8, true)) << i;
    }
}

// The cases cover a fresh stage, one that has learned, a mix change, switching off, and a signal
// of 1000 samples, about 21 ms, which is too short for a first target.
INSTANTIATE_TEST_SUITE_P (States,
                          AutoGainSilence,
                          ::testing::Values (SilenceCase { "RightAfterReset", 0, 0.6, true, 30000 },
                                             SilenceCase { "AfterSignal", 24000, 0.6, true, 100000 },
                                             SilenceCase { "MixMovedForTheSilence", 24000, 0.9, true, 50000 },
                                             SilenceCase { "SwitchedOffForTheSilence", 24000, 0.6, false, 50000 },
                                             SilenceCase { "BeforeItHasLearned", 1000, 0.6, true, 50000 }),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });
} // namespace janglebolt
