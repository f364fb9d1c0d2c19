#include "MathsDispatch.h"

// The vectors of each width only cross calls built for that width.
#pragma GCC diagnostic ignored "-Wpsabi"

#include "Maths.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#if JANGLEBOLT_HAS_AVX_LANES
// The AVX-512 forms, declared as the lane types of Maths.h are.
typedef double Double8 __attribute__ ((vector_size (64)));
extern "C"
{
    __attribute__ ((const)) Double8 Sleef_cinz_tanhd8_u35avx512fnofma (Double8);
    __attribute__ ((const)) Double8 Sleef_cinz_exp10d8_u35avx512fnofma (Double8);
}
#endif

namespace janglebolt::maths
{
namespace
{
    LaneWidth processorLanes() noexcept
    {
#if ! JANGLEBOLT_HAS_AVX_LANES
        return LaneWidth::sse2; // the two-lane kernels are the only ones built here
#else
        __builtin_cpu_init();
        if (!__builtin_cpu_supports ("avx2"))
            return LaneWidth::sse2;
        if (__builtin_cpu_supports ("avx512f") && __builtin_cpu_supports ("avx512vl") &&
            __builtin_cpu_supports ("avx512dq"))
            return LaneWidth::avx512;
        return LaneWidth::avx2;
#endif
    }

    LaneWidth chooseLanes() noexcept
    {
        const auto available = processorLanes();
        const char* cap = std::getenv ("JANGLEBOLT_LANES");
        if (cap == nullptr)
            return available;
        const auto wanted = std::strcmp (cap, "sse2") == 0   ? LaneWidth::sse2
                            : std::strcmp (cap, "avx2") == 0 ? LaneWidth::avx2
                                                             : LaneWidth::avx512;
        return std::min (wanted, available);
    }

    // Runs tanh, or 10^(x / 20), over count values in groups of V's width.
    // Always inlined into the function built for the width, where the call to
    // SLEEF's form for that width takes its arguments in that width's
    // registers. Whole groups move as one vector: assembling one from single
    // values on the stack would make every call wait for its own stores. The
    // last group is padded with zeros, whose results are dropped.
    template <typename V>
    inline __attribute__ ((always_inline)) V loadGroup (const double* in) noexcept
    {
        V x;
        std::memcpy (&x, in, sizeof (V));
        return x;
    }

    template <typename V>
    inline __attribute__ ((always_inline)) void storeGroup (double* out, const V& y) noexcept
    {
        std::memcpy (out, &y, sizeof (V));
    }

    template <typename V>
    inline __attribute__ ((always_inline)) V loadTail (const double* in, int n) noexcept
    {
        V x{};
        for (int i = 0; i < n; ++i)
            x[i] = in[i];
        return x;
    }

    template <typename V>
    inline __attribute__ ((always_inline)) void storeTail (double* out, const V& y, int n) noexcept
    {
        for (int i = 0; i < n; ++i)
            out[i] = y[i];
    }

    template <typename V, V (*Tanh) (V)>
    inline __attribute__ ((always_inline)) void tanhGroups (double* values, int count) noexcept
    {
        constexpr int w = lanes::width<V>;
        int i = 0;

        for (; i + w <= count; i += w)
            storeGroup (values + i, Tanh (loadGroup<V> (values + i)));

        if (i < count)
            storeTail (values + i, Tanh (loadTail<V> (values + i, count - i)), count - i);
    }

    template <typename V, V (*Exp10) (V)>
    inline __attribute__ ((always_inline)) void gainGroups (const double* decibels, double* gains, int count) noexcept
    {
        constexpr int w = lanes::width<V>;
        int i = 0;

        for (; i + w <= count; i += w)
            storeGroup (gains + i, Exp10 (loadGroup<V> (decibels + i) / 20.0));

        if (i < count)
            storeTail (gains + i, Exp10 (loadTail<V> (decibels + i, count - i) / 20.0), count - i);
    }

    void tanhSse2 (double* values, int count) noexcept
    {
        tanhGroups<lanes::Double2, JANGLEBOLT_TWO_LANE_SLEEF (Sleef_cinz_tanhd2_u35)> (values, count);
    }

#if JANGLEBOLT_HAS_AVX_LANES
    __attribute__ ((target ("avx2"))) void tanhAvx2 (double* values, int count) noexcept
    {
        tanhGroups<lanes::Double4, Sleef_cinz_tanhd4_u35avx> (values, count);
    }

    __attribute__ ((target ("avx2,avx512f,avx512vl,avx512dq"))) void tanhAvx512 (double* values, int count) noexcept
    {
        tanhGroups<Double8, Sleef_cinz_tanhd8_u35avx512fnofma> (values, count);
    }
#endif

    void gainsSse2 (const double* decibels, double* gains, int count) noexcept
    {
        gainGroups<lanes::Double2, JANGLEBOLT_TWO_LANE_SLEEF (Sleef_cinz_exp10d2_u35)> (decibels, gains, count);
    }

#if JANGLEBOLT_HAS_AVX_LANES
    __attribute__ ((target ("avx2"))) void gainsAvx2 (const double* decibels, double* gains, int count) noexcept
    {
        gainGroups<lanes::Double4, Sleef_cinz_exp10d4_u35avx> (decibels, gains, count);
    }

    __attribute__ ((target ("avx2,avx512f,avx512vl,avx512dq"))) void
    gainsAvx512 (const double* decibels, double* gains, int count) noexcept
    {
        gainGroups<Double8, Sleef_cinz_exp10d8_u35avx512fnofma> (decibels, gains, count);
    }
#endif

    struct Forms
    {
        LaneWidth width;
        void (*tanh) (double*, int) noexcept;
        void (*gains) (const double*, double*, int) noexcept;
    };

    Forms formsFor (LaneWidth width) noexcept
    {
#if JANGLEBOLT_HAS_AVX_LANES
        switch (width)
        {
            case LaneWidth::avx512:
                return { LaneWidth::avx512, tanhAvx512, gainsAvx512 };
            case LaneWidth::avx2:
                return { LaneWidth::avx2, tanhAvx2, gainsAvx2 };
            case LaneWidth::sse2:
                break;
        }
#else
        (void) width; // processorHas never grants a wider one here
#endif
        return { LaneWidth::sse2, tanhSse2, gainsSse2 };
    }

    // Chosen when the library loads, so that the audio thread never meets a
    // first-use guard.
    const Forms forms = formsFor (chooseLanes());
} // namespace

LaneWidth widestLanes() noexcept
{
    return forms.width;
}

void tanhInPlace (double* values, int count) noexcept
{
    forms.tanh (values, count);
}

void decibelsToGains (const double* decibels, double* gains, int count) noexcept
{
    forms.gains (decibels, gains, count);
}

bool processorHas (LaneWidth width) noexcept
{
    return width <= processorLanes();
}

void tanhInPlace (LaneWidth width, double* values, int count) noexcept
{
    formsFor (width).tanh (values, count);
}

void decibelsToGains (LaneWidth width, const double* decibels, double* gains, int count) noexcept
{
    formsFor (width).gains (decibels, gains, count);
}

} // namespace janglebolt::maths
