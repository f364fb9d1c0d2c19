// SLEEF's deterministic functions ("cinz": no fused multiply-add) in every
// x86-64 form a build may pick at run time (in an aarch64 build, its Advanced
// SIMD form), against the portable C form, bit for bit. The engine's sound is
// to be the same bytes on every processor and on Windows and Linux, so the
// vector forms must not round differently from the scalar one on any input,
// audio range or not.
//
// The portable results are also compared with the system's maths library
// (glibc, or the mingw-w64 runtime on Windows): the number of inputs that
// differ is printed, as the reason the engine cannot use that library.

#include "sleef/SleefForms.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

namespace janglebolt::sleeftest
{
namespace
{
template <typename Scalar>
using Bits = std::conditional_t<sizeof (Scalar) == 8, std::uint64_t, std::uint32_t>;

template <typename Scalar>
Bits<Scalar> bitsOf (Scalar value)
{
    Bits<Scalar> bits;
    std::memcpy (&bits, &value, sizeof bits);
    return bits;
}

#if defined (__aarch64__)
// Every aarch64 processor has Advanced SIMD.
enum Variant
{
    advsimdnofma,
    variantCount
};

const char* const variantNames[] = { "advsimdnofma" };
const SleefForms* const variantForms[] = { &advsimdnofmaForms };

const char* missingFeature (int)
{
    return nullptr;
}
#else
enum Variant
{
    sse2,
    sse4,
    avx,
    avx512fnofma,
    variantCount
};

const char* const variantNames[] = { "sse2", "sse4", "avx", "avx512fnofma" };
const SleefForms* const variantForms[] = { &sse2Forms, &sse4Forms, &avxForms, &avx512Forms };

/** The processor feature a variant needs and this processor lacks, if any. */
const char* missingFeature (int variant)
{
    __builtin_cpu_init();
    switch (variant)
    {
        case sse4:
            return __builtin_cpu_supports ("sse4.1") ? nullptr : "sse4.1";
        case avx:
            return __builtin_cpu_supports ("avx") ? nullptr : "avx";
        case avx512fnofma:
            return __builtin_cpu_supports ("avx512f") ? nullptr : "avx512f";
        default:
            return nullptr;
    }
}
#endif

/** Pseudo-random inputs from a fixed seed, made with exact operations only so
    that they are the same values on every system. */
template <typename Scalar>
class Inputs
{
public:
    std::vector<Scalar> x, y;

    void add (Scalar a, Scalar b = Scalar (1))
    {
        x.push_back (a);
        y.push_back (b);
    }

    double canonical() { return double (random() >> 11) * 0x1p-53; }
    Scalar uniform (double low, double high) { return Scalar (low + (high - low) * canonical()); }

    /** Evenly spread over the binary exponents [lowExponent, highExponent). */
    Scalar logUniform (int lowExponent, int highExponent)
    {
        const auto exponent = lowExponent + int (random() % std::uint64_t (highExponent - lowExponent));
        return Scalar (std::ldexp (1.0 + canonical(), exponent));
    }

    /** Any bit pattern: every exponent, subnormals, infinities and NaNs. */
    Scalar anyBits()
    {
        const auto bits = Bits<Scalar> (random());
        Scalar value;
        std::memcpy (&value, &bits, sizeof value);
        return value;
    }

    void addGrid (double low, double high, int count)
    {
        for (int i = 0; i < count; ++i)
            add (Scalar (low + (high - low) * i / (count - 1)));
    }

    /** Pads to whole vectors of the widest form. */
    void pad()
    {
        while (x.size() % widestLanes != 0)
            add (Scalar (1));
    }

    std::mt19937_64 random { 0x4a616e676c65ull };
};

template <typename Scalar>
std::vector<Scalar> specialValues()
{
    using Limits = std::numeric_limits<Scalar>;
    const Scalar values[] = { Scalar (0),
                              -Scalar (0),
                              Limits::denorm_min(),
                              -Limits::denorm_min(),
                              Limits::min() - Limits::denorm_min(),
                              -(Limits::min() - Limits::denorm_min()),
                              Limits::min(),
                              -Limits::min(),
                              Scalar (0.5),
                              Scalar (1),
                              -Scalar (1),
                              Scalar (2),
                              Limits::max(),
                              -Limits::max(),
                              Limits::max() / Scalar (1024),
                              -Limits::max() / Scalar (1024),
                              Limits::infinity(),
                              -Limits::infinity(),
                              Limits::quiet_NaN(),
                              -Limits::quiet_NaN() };
    return std::vector<Scalar> (std::begin (values), std::end (values));
}

template <typename Scalar>
void addSpecials (Inputs<Scalar>& inputs)
{
    for (auto value : specialValues<Scalar>())
        inputs.add (value);
}

/** Arguments of tanh and expm1: the waveshaper's range, and tiny ones. */
template <typename Scalar>
Inputs<Scalar> shaperArguments()
{
    Inputs<Scalar> in;
    addSpecials (in);
    in.addGrid (-30.0, 30.0, 60001);
    for (int i = 0; i < 200000; ++i)
        in.add (in.uniform (-30.0, 30.0));
    for (int i = 0; i < 20000; ++i)
        in.add ((i % 2 ? -1 : 1) * in.logUniform (-70, 0));
    for (int i = 0; i < 100000; ++i)
        in.add (in.anyBits());
    return in;
}

/** Arguments of exp: -1 / (time * rate), the one-pole coefficient's form. */
template <typename Scalar>
Inputs<Scalar> decayArguments()
{
    const double rates[] = { 44100, 48000, 88200, 96000, 176400, 192000, 352800, 384000, 768000 };
    const bool isDouble = sizeof (Scalar) == 8;
    Inputs<Scalar> in;
    addSpecials (in);
    for (int i = 0; i < 150000; ++i)
        in.add (Scalar (-1.0 / (double (in.logUniform (-17, 4)) * rates[i % 9])));
    in.addGrid (-1.0, 0.0, 20001);
    for (int i = 0; i < 100000; ++i)
        in.add (isDouble ? in.uniform (-746.0, 710.0) : in.uniform (-104.0, 89.0));
    for (int i = 0; i < 100000; ++i)
        in.add (in.anyBits());
    return in;
}

/** Arguments of log and log10: levels from far below -200 dB up to 1e6. */
template <typename Scalar>
Inputs<Scalar> levelArguments()
{
    Inputs<Scalar> in;
    addSpecials (in);
    for (int i = 0; i < 150000; ++i)
        in.add (in.logUniform (-40, 20));
    for (int i = 0; i < 50000; ++i)
        in.add (Scalar (1e6 * (1.0 - in.canonical())));
    in.addGrid (0.5, 2.0, 20001);
    for (int i = 0; i < 100000; ++i)
        in.add (in.anyBits());
    return in;
}

/** Arguments of sin and cos: phases in [0, pi], then every magnitude. */
template <typename Scalar>
Inputs<Scalar> phaseArguments()
{
    constexpr double pi = 3.14159265358979323846;
    Inputs<Scalar> in;
    addSpecials (in);
    in.add (Scalar (pi));
    in.add (Scalar (pi / 2));
    in.addGrid (0.0, pi, 60001);
    for (int i = 0; i < 200000; ++i)
        in.add (in.uniform (0.0, pi));
    for (int i = 0; i < 100000; ++i)
        in.add (in.anyBits());
    return in;
}

/** Arguments of exp10: an auto-gain correction's twentieth (within +-12 dB,
    and the exact steps of a settled value), then every magnitude. */
template <typename Scalar>
Inputs<Scalar> gainArguments()
{
    Inputs<Scalar> in;
    addSpecials (in);
    in.addGrid (-0.6, 0.6, 60001);
    for (int i = 0; i < 200000; ++i)
        in.add (Scalar (in.uniform (-12.0, 12.0) / 20.0));
    for (int i = 0; i < 50000; ++i)
        in.add (in.uniform (-330.0, 310.0));
    for (int i = 0; i < 100000; ++i)
        in.add (in.anyBits());
    return in;
}

/** Pairs for pow: decibels (10^x), the 25^x range, skewed proportions, then
    every combination of the special values and any bit patterns. */
template <typename Scalar>
Inputs<Scalar> powerArguments()
{
    Inputs<Scalar> in;
    for (auto base : specialValues<Scalar>())
        for (auto exponent : specialValues<Scalar>())
            in.add (base, exponent);
    for (int i = 0; i < 60000; ++i)
        in.add (Scalar (10), in.uniform (-6.0, 6.0));
    for (int i = 0; i < 50000; ++i)
        in.add (Scalar (25), in.uniform (0.0, 1.0));
    for (int i = 0; i <= 50000; ++i)
    {
        const auto proportion = i % 2 ? in.uniform (0.0, 1.0) : Scalar (i / 50000.0);
        in.add (proportion, Scalar (0.3));
        in.add (proportion, Scalar (0.45));
    }
    for (int i = 0; i < 50000; ++i)
    {
        // Two draws in one call would come in the order each compiler
        // evaluates arguments, which differs between processors; this is the
        // order the x86-64 builds have always drawn them in.
        const auto exponent = in.uniform (-20.0, 20.0);
        in.add (in.uniform (0.0, 100.0), exponent);
    }
    for (int i = 0; i < 10000; ++i)
        in.add (in.uniform (-10.0, 0.0), Scalar (int (i % 21) - 10));
    for (int i = 0; i < 100000; ++i)
    {
        const auto base = in.anyBits();
        in.add (base, in.anyBits());
    }
    return in;
}

template <typename Scalar>
struct FunctionCase
{
    const char* name;
    Inputs<Scalar> (*makeInputs)();
    Batch<Scalar> SleefForms::*form;
    Scalar (*system1) (Scalar);
    Scalar (*system2) (Scalar, Scalar);
    double sleefUlps = 1.0; // SLEEF's accuracy class for this form
};

const FunctionCase<double> doubleCases[] = {
    { "tanh", shaperArguments<double>, &SleefForms::tanhDouble, [] (double v) { return std::tanh (v); }, nullptr },
    { "tanh35", shaperArguments<double>, &SleefForms::tanh35Double, [] (double v) { return std::tanh (v); }, nullptr, 3.5 },
    { "exp1035", gainArguments<double>, &SleefForms::exp1035Double, [] (double v) { return std::pow (10.0, v); }, nullptr, 3.5 },
    { "expm1", shaperArguments<double>, &SleefForms::expm1Double, [] (double v) { return std::expm1 (v); }, nullptr },
    { "exp", decayArguments<double>, &SleefForms::expDouble, [] (double v) { return std::exp (v); }, nullptr },
    { "log", levelArguments<double>, &SleefForms::logDouble, [] (double v) { return std::log (v); }, nullptr },
    { "log10", levelArguments<double>, &SleefForms::log10Double, [] (double v) { return std::log10 (v); }, nullptr },
    { "sin", phaseArguments<double>, &SleefForms::sinDouble, [] (double v) { return std::sin (v); }, nullptr },
    { "cos", phaseArguments<double>, &SleefForms::cosDouble, [] (double v) { return std::cos (v); }, nullptr },
    { "pow", powerArguments<double>, &SleefForms::powDouble, nullptr, [] (double a, double b) { return std::pow (a, b); } },
};

const FunctionCase<float> floatCases[] = {
    { "expf", decayArguments<float>, &SleefForms::expFloat, [] (float v) { return std::exp (v); }, nullptr },
    { "logf", levelArguments<float>, &SleefForms::logFloat, [] (float v) { return std::log (v); }, nullptr },
    { "powf", powerArguments<float>, &SleefForms::powFloat, nullptr, [] (float a, float b) { return std::pow (a, b); } },
};

template <typename Scalar>
struct Evaluated
{
    Inputs<Scalar> inputs;
    std::vector<Scalar> portable;
};

/** Inputs and portable results, made once a function for all its tests. */
template <typename Scalar, std::size_t count>
const Evaluated<Scalar>& evaluated (const FunctionCase<Scalar> (&cases)[count], std::size_t index)
{
    static std::vector<Evaluated<Scalar>> cache (count);
    auto& entry = cache[index];
    if (entry.portable.empty())
    {
        entry.inputs = cases[index].makeInputs();
        entry.inputs.pad();
        entry.portable.resize (entry.inputs.x.size());
        const auto portable = portableForms.*cases[index].form;
        portable (entry.inputs.x.data(), entry.inputs.y.data(), entry.portable.data(), entry.portable.size());
    }
    return entry;
}

template <typename Scalar>
std::string describe (const FunctionCase<Scalar>& function, Scalar x, Scalar y)
{
    char text[96];
    if (function.system1 != nullptr)
        std::snprintf (text, sizeof text, "%s(%a)", function.name, double (x));
    else
        std::snprintf (text, sizeof text, "%s(%a, %a)", function.name, double (x), double (y));
    return text;
}

/** The value and its bit pattern, for a failure message. */
template <typename Scalar>
std::string hex (Scalar value)
{
    char text[64];
    std::snprintf (text, sizeof text, "%a (0x%llx)", double (value), static_cast<unsigned long long> (bitsOf (value)));
    return text;
}

template <typename Scalar, std::size_t count>
void expectSameBitsAsPortable (const FunctionCase<Scalar> (&cases)[count], std::size_t index, int variant)
{
    if (const char* feature = missingFeature (variant))
        GTEST_SKIP() << "this processor lacks " << feature;

    const auto& function = cases[index];
    const auto& [inputs, portable] = evaluated (cases, index);
    std::vector<Scalar> results (portable.size());
    const auto form = variantForms[variant]->*function.form;
    form (inputs.x.data(), inputs.y.data(), results.data(), results.size());

    // A NaN's sign and payload depend on how each form happens to make it;
    // the engine never lets a NaN through to its output, so only NaN-ness
    // must agree there. How often the patterns differ is printed.
    std::size_t differences = 0, otherNaNs = 0;
    for (std::size_t i = 0; i < results.size(); ++i)
    {
        if (bitsOf (results[i]) == bitsOf (portable[i]))
            continue;
        if (std::isnan (results[i]) && std::isnan (portable[i]))
        {
            ++otherNaNs;
            continue;
        }
        if (++differences <= 5)
            ADD_FAILURE() << describe (function, inputs.x[i], inputs.y[i]) << ": " << variantNames[variant] << " gives "
                          << hex (results[i]) << ", the portable form " << hex (portable[i]);
    }
    if (otherNaNs > 0)
        std::printf ("%s %s: %zu NaN results with another bit pattern than the portable form's\n",
                     function.name,
                     variantNames[variant],
                     otherNaNs);
    EXPECT_EQ (differences, 0u) << "of " << results.size() << " inputs";
}

/** Distance in representable values; 0 for two NaNs, and for +0 and -0. */
template <typename Scalar>
double ulpDistance (Scalar a, Scalar b)
{
    if (std::isnan (a) || std::isnan (b))
        return std::isnan (a) && std::isnan (b) ? 0.0 : std::numeric_limits<double>::infinity();
    const auto magnitudeA = bitsOf (std::fabs (a)), magnitudeB = bitsOf (std::fabs (b));
    if (std::signbit (a) != std::signbit (b))
        return double (magnitudeA + magnitudeB); // cannot wrap: each is below 2^63
    return double (magnitudeA > magnitudeB ? magnitudeA - magnitudeB : magnitudeB - magnitudeA);
}

// SLEEF's functions are within their accuracy class (1 or 3.5 ulp), glibc's
// within 2 (its manual's table of known errors); two such implementations
// cannot disagree by more than their sum and one for rounding, nor on NaN or
// infinity.
double systemToleranceUlps (double sleefUlps)
{
    return sleefUlps + 2.0 + 1.0;
}

template <typename Scalar, std::size_t count>
void compareWithSystemLibrary (const FunctionCase<Scalar> (&cases)[count], std::size_t index)
{
    const auto& function = cases[index];
    const auto& [inputs, portable] = evaluated (cases, index);
    const double tolerance = systemToleranceUlps (function.sleefUlps);

    std::size_t differences = 0, beyondTolerance = 0;
    std::string examples;
    double largest = 0;
    std::uint64_t digest = 0xcbf29ce484222325ull;
    for (std::size_t i = 0; i < portable.size(); ++i)
    {
        const auto x = inputs.x[i], y = inputs.y[i];
        const Scalar system = function.system1 != nullptr ? function.system1 (x) : function.system2 (x, y);
        const auto distance = ulpDistance (portable[i], system);
        differences += bitsOf (portable[i]) != bitsOf (system) && ! (std::isnan (portable[i]) && std::isnan (system));
        if (distance > tolerance && ++beyondTolerance <= 5)
            examples += "\n" + describe (function, x, y) + ": SLEEF gives " + hex (portable[i]) + ", the system library "
                        + hex (system);
        if (std::isfinite (distance) && distance > largest)
            largest = distance;
        // Every NaN counts as one pattern, as in the comparison of the forms.
        const auto bits = std::isnan (portable[i]) ? Bits<Scalar> (0) - 1 : bitsOf (portable[i]);
        digest = (digest ^ bits) * 0x100000001b3ull;
    }

    // The digest is what tests/windows/same-maths-as-linux.sh compares.
    std::printf ("%-6s %7zu of %zu inputs differ from the system library (at most %.0f ulp); "
                 "portable results' digest %016llx\n",
                 function.name,
                 differences,
                 portable.size(),
                 largest,
                 static_cast<unsigned long long> (digest));

#ifdef _WIN32
    // The mingw-w64 runtime's functions are no yardstick (measured under
    // wine): sin(pi) has 12 correct bits, huge arguments give any value, pow
    // of a negative base is 13 ulp off. These results are checked against
    // the Linux build's instead (tests/windows).
    if (beyondTolerance > 0)
        GTEST_SKIP() << beyondTolerance << " inputs beyond " << tolerance
                     << " ulp of the Windows library, e.g." << examples;
#endif
    EXPECT_EQ (beyondTolerance, 0u) << "inputs beyond " << tolerance << " ulp, e.g." << examples;
}

using CaseAndVariant = std::tuple<std::size_t, int>;

class DoubleVariants : public testing::TestWithParam<CaseAndVariant>
{
};
class FloatVariants : public testing::TestWithParam<CaseAndVariant>
{
};
class DoubleFunctions : public testing::TestWithParam<std::size_t>
{
};
class FloatFunctions : public testing::TestWithParam<std::size_t>
{
};

TEST_P (DoubleVariants, SameBitsAsPortable)
{
    expectSameBitsAsPortable (doubleCases, std::get<0> (GetParam()), std::get<1> (GetParam()));
}

TEST_P (FloatVariants, SameBitsAsPortable)
{
    expectSameBitsAsPortable (floatCases, std::get<0> (GetParam()), std::get<1> (GetParam()));
}

TEST_P (DoubleFunctions, CloseToSystemLibrary)
{
    compareWithSystemLibrary (doubleCases, GetParam());
}

TEST_P (FloatFunctions, CloseToSystemLibrary)
{
    compareWithSystemLibrary (floatCases, GetParam());
}

template <typename Scalar, std::size_t count>
std::string caseName (const FunctionCase<Scalar> (&cases)[count], std::size_t index)
{
    return cases[index].name;
}

std::string doubleVariantName (const testing::TestParamInfo<CaseAndVariant>& info)
{
    return caseName (doubleCases, std::get<0> (info.param)) + "_" + variantNames[std::get<1> (info.param)];
}

std::string floatVariantName (const testing::TestParamInfo<CaseAndVariant>& info)
{
    return caseName (floatCases, std::get<0> (info.param)) + "_" + variantNames[std::get<1> (info.param)];
}

INSTANTIATE_TEST_SUITE_P (Sleef,
                          DoubleVariants,
                          testing::Combine (testing::Range (std::size_t (0), std::size(doubleCases)),
                                            testing::Range (0, int (variantCount))),
                          doubleVariantName);
INSTANTIATE_TEST_SUITE_P (Sleef,
                          FloatVariants,
                          testing::Combine (testing::Range (std::size_t (0), std::size(floatCases)),
                                            testing::Range (0, int (variantCount))),
                          floatVariantName);
INSTANTIATE_TEST_SUITE_P (Sleef,
                          DoubleFunctions,
                          testing::Range (std::size_t (0), std::size(doubleCases)),
                          [] (const auto& test) { return caseName (doubleCases, test.param); });
INSTANTIATE_TEST_SUITE_P (Sleef,
                          FloatFunctions,
                          testing::Range (std::size_t (0), std::size(floatCases)),
                          [] (const auto& test) { return caseName (floatCases, test.param); });
} // namespace
} // namespace janglebolt::sleeftest
