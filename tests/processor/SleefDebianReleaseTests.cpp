// The sound's maths are defined as the values of SLEEF 3.5.1's deterministic
// functions, the release Debian 12 ships (as a shared library only). The
// product links a static SLEEF built from a newer Debian source; this test
// loads Debian 12's own libsleef.so.3.5.1 beside it and requires the same
// bits from both for every function the sound calls, on the engine's ranges,
// the edges and a few hundred thousand seeded random inputs each.

#include <sleef.h>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace
{
constexpr const char* debianLibrary = "libsleef.so.3.5.1";

struct Library
{
    Library() : handle (dlopen (debianLibrary, RTLD_NOW | RTLD_LOCAL)) {}
    ~Library()
    {
        if (handle != nullptr)
            dlclose (handle);
    }
    void* handle;
};

template <typename T> bool sameBits (T a, T b)
{
    return (std::isnan (a) && std::isnan (b)) || std::memcmp (&a, &b, sizeof (T)) == 0;
}

template <typename T> std::vector<T> inputs (T low, T high, unsigned seed)
{
    std::vector<T> values{ T (0),
                           -T (0),
                           std::numeric_limits<T>::denorm_min(),
                           -std::numeric_limits<T>::denorm_min(),
                           std::numeric_limits<T>::min(),
                           std::numeric_limits<T>::max(),
                           -std::numeric_limits<T>::max(),
                           std::numeric_limits<T>::infinity(),
                           -std::numeric_limits<T>::infinity(),
                           std::numeric_limits<T>::quiet_NaN(),
                           T (1),
                           T (-1),
                           T (0.5) };
    std::mt19937_64 random (seed);
    std::uniform_real_distribution<T> uniform (low, high);
    for (int i = 0; i < 300000; ++i)
        values.push_back (uniform (random));
    return values;
}

/** One function of one argument: its name in both libraries, the static
    build's form, and the range the sound uses it on. */
template <typename T> struct UnaryCase
{
    const char* name;
    T (*ours) (T);
    T low, high;
};

class DebianRelease : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (library.handle == nullptr)
            GTEST_SKIP() << debianLibrary << " is not installed (Debian package libsleef3): " << dlerror();
    }

    template <typename F> F find (const char* name)
    {
        auto* symbol = dlsym (library.handle, name);
        EXPECT_NE (symbol, nullptr) << name;
        return reinterpret_cast<F> (symbol);
    }

    /** Inputs on which Debian's form and the static build's give other bits. */
    template <typename T> size_t differencesOf (const UnaryCase<T>& c, unsigned seed)
    {
        const auto theirs = find<T (*) (T)> (c.name);
        if (theirs == nullptr)
            return std::numeric_limits<size_t>::max();
        size_t differences = 0;
        for (T x : inputs (c.low, c.high, seed))
            differences += sameBits (theirs (x), c.ours (x)) ? 0 : 1;
        return differences;
    }

    Library library;
};
} // namespace

TEST_F (DebianRelease, GivesTheBitsOfTheStaticBuild)
{
    const UnaryCase<double> doubles[] = {
        { "Sleef_cinz_tanhd1_u10purec", Sleef_cinz_tanhd1_u10purec, -30.0, 30.0 },
        { "Sleef_cinz_tanhd1_u35purec", Sleef_cinz_tanhd1_u35purec, -30.0, 30.0 },
        { "Sleef_cinz_exp10d1_u35purec", Sleef_cinz_exp10d1_u35purec, -0.6, 0.6 },
        { "Sleef_cinz_expd1_u10purec", Sleef_cinz_expd1_u10purec, -50.0, 5.0 },
        { "Sleef_cinz_logd1_u10purec", Sleef_cinz_logd1_u10purec, 1.0e-12, 1.0e6 },
        { "Sleef_cinz_log10d1_u10purec", Sleef_cinz_log10d1_u10purec, 1.0e-12, 1.0e6 },
        { "Sleef_cinz_sind1_u10purec", Sleef_cinz_sind1_u10purec, 0.0, 3.2 },
        { "Sleef_cinz_cosd1_u10purec", Sleef_cinz_cosd1_u10purec, 0.0, 3.2 },
    };
    unsigned seed = 1;
    for (const auto& c : doubles)
        EXPECT_EQ (differencesOf (c, seed++), 0u) << c.name;

    const UnaryCase<float> floats[] = {
        { "Sleef_cinz_expf1_u10purec", Sleef_cinz_expf1_u10purec, -20.0f, 5.0f },
        { "Sleef_cinz_logf1_u10purec", Sleef_cinz_logf1_u10purec, 1.0e-9f, 1.0f },
    };
    for (const auto& c : floats)
        EXPECT_EQ (differencesOf (c, seed++), 0u) << c.name;

    // pow as the sound uses it: 10 to a tenth or twentieth of a decibel
    // value, 25 to the tone, a proportion to a skew.
    const auto theirPow = find<double (*) (double, double)> ("Sleef_cinz_powd1_u10purec");
    const auto theirPowf = find<float (*) (float, float)> ("Sleef_cinz_powf1_u10purec");
    ASSERT_NE (theirPow, nullptr);
    ASSERT_NE (theirPowf, nullptr);
    size_t differences = 0;
    const auto exponents = inputs (-2.0, 2.0, seed++);
    const auto proportions = inputs (0.0f, 1.0f, seed++);
    for (size_t i = 0; i < exponents.size(); ++i)
    {
        for (double base : { 10.0, 25.0 })
            differences +=
                sameBits (theirPow (base, exponents[i]), Sleef_cinz_powd1_u10purec (base, exponents[i])) ? 0 : 1;
        for (float skew : { 0.3f, 0.45f })
            differences +=
                sameBits (theirPowf (proportions[i], skew), Sleef_cinz_powf1_u10purec (proportions[i], skew)) ? 0 : 1;
        differences +=
            sameBits (theirPowf (10.0f, (float)exponents[i]), Sleef_cinz_powf1_u10purec (10.0f, (float)exponents[i]))
                ? 0
                : 1;
    }
    EXPECT_EQ (differences, 0u) << "pow";
}
