#pragma once

#include "DoubleLanes.h"

/*  The elementary functions of everything that can reach an output sample.

    The C library's tanh, exp, pow and the others round differently from one
    processor to the next (glibc picks FMA versions where the processor has
    them) and from one system to the other (mingw-w64's runtime on Windows).
    The contact model is chaotic at hard settings, so one different last bit
    grows into a different rattle. Every value here is SLEEF's deterministic
    function (its "cinz" family: no FMA, and the same bits in every
    vector width as in its portable C form), so the same input gives the same
    output on every x86-64 processor and on both systems. Meters and text
    that never reach a sample keep the C library.

    The per-sample tanh is SLEEF's 3.5-ulp form of the same family: it keeps
    that guarantee (the same bits in every width), is three times cheaper
    than the 1-ulp form on processors without AVX-512, and its error of at
    most 3.5 units in the last place (about 8e-16 of the value) lies some
    300 dB below any signal. So is the auto gain's per-sample factor
    10^(dB / 20), taken as exp10 of the same class: pow has no such form and
    costs five times as much. Everything computed once per block or
    coefficient update keeps the 1-ulp forms.

    The functions are declared here rather than through sleef.h, which offers
    the AVX forms only to files built for AVX; the vector types are the lane
    types, which have the layout and calling convention of __m128d and
    __m256d. The AVX forms are only called from functions built for AVX2.

    The two-lane forms are SSE2 on x86-64 and Advanced SIMD without FMA on
    aarch64: each the form that every processor of its kind runs, and each
    with the portable form's bits.
*/

#if defined (__aarch64__)
 #define JANGLEBOLT_TWO_LANE_SLEEF(function) function##advsimdnofma
#else
 #define JANGLEBOLT_TWO_LANE_SLEEF(function) function##sse2
#endif

extern "C"
{
#define JANGLEBOLT_SLEEF_CONST __attribute__ ((const))
    JANGLEBOLT_SLEEF_CONST double Sleef_cinz_expd1_u10purec (double);
    JANGLEBOLT_SLEEF_CONST double Sleef_cinz_logd1_u10purec (double);
    JANGLEBOLT_SLEEF_CONST double Sleef_cinz_log10d1_u10purec (double);
    JANGLEBOLT_SLEEF_CONST double Sleef_cinz_powd1_u10purec (double, double);
    JANGLEBOLT_SLEEF_CONST double Sleef_cinz_sind1_u10purec (double);
    JANGLEBOLT_SLEEF_CONST double Sleef_cinz_cosd1_u10purec (double);
    JANGLEBOLT_SLEEF_CONST double Sleef_cinz_tanhd1_u35purec (double);
    JANGLEBOLT_SLEEF_CONST double Sleef_cinz_exp10d1_u35purec (double);
    JANGLEBOLT_SLEEF_CONST float Sleef_cinz_expf1_u10purec (float);
    JANGLEBOLT_SLEEF_CONST float Sleef_cinz_logf1_u10purec (float);
    JANGLEBOLT_SLEEF_CONST float Sleef_cinz_powf1_u10purec (float, float);
    JANGLEBOLT_SLEEF_CONST janglebolt::lanes::Double2 JANGLEBOLT_TWO_LANE_SLEEF (Sleef_cinz_tanhd2_u35) (janglebolt::lanes::Double2);
    JANGLEBOLT_SLEEF_CONST janglebolt::lanes::Double2 JANGLEBOLT_TWO_LANE_SLEEF (Sleef_cinz_exp10d2_u35) (janglebolt::lanes::Double2);
#if JANGLEBOLT_HAS_AVX_LANES
    JANGLEBOLT_SLEEF_CONST janglebolt::lanes::Double4 Sleef_cinz_tanhd4_u35avx (janglebolt::lanes::Double4);
    JANGLEBOLT_SLEEF_CONST janglebolt::lanes::Double4 Sleef_cinz_exp10d4_u35avx (janglebolt::lanes::Double4);
#endif
#undef JANGLEBOLT_SLEEF_CONST
}

namespace janglebolt::maths
{

// Coefficients, once per block or parameter change: the portable forms.
inline double exp (double x) noexcept
{
    return Sleef_cinz_expd1_u10purec (x);
}
inline double log (double x) noexcept
{
    return Sleef_cinz_logd1_u10purec (x);
}
inline double log10 (double x) noexcept
{
    return Sleef_cinz_log10d1_u10purec (x);
}
inline double pow (double x, double y) noexcept
{
    return Sleef_cinz_powd1_u10purec (x, y);
}
// The auto gain's factor for a correction in decibels, once per sample.
inline double decibelsToGain (double decibels) noexcept
{
    return Sleef_cinz_exp10d1_u35purec (decibels / 20.0);
}
inline double sin (double x) noexcept
{
    return Sleef_cinz_sind1_u10purec (x);
}
inline double cos (double x) noexcept
{
    return Sleef_cinz_cosd1_u10purec (x);
}

// The parameters' float conversions.
inline float exp (float x) noexcept
{
    return Sleef_cinz_expf1_u10purec (x);
}
inline float log (float x) noexcept
{
    return Sleef_cinz_logf1_u10purec (x);
}
inline float pow (float x, float y) noexcept
{
    return Sleef_cinz_powf1_u10purec (x, y);
}

// Per sample: the two-lane forms (every x86-64 processor has SSE2, every
// aarch64 one Advanced SIMD), which give the portable form's bits in far
// less time.
inline double tanh (double x) noexcept
{
    return JANGLEBOLT_TWO_LANE_SLEEF (Sleef_cinz_tanhd2_u35) (lanes::Double2{ x, 0.0 })[0];
}

} // namespace janglebolt::maths

namespace janglebolt::lanes
{

/** tanh of each lane. */
JANGLEBOLT_LANES_INLINE Double2 tanh (const Double2& x) noexcept
{
    return JANGLEBOLT_TWO_LANE_SLEEF (Sleef_cinz_tanhd2_u35) (x);
}

#if JANGLEBOLT_HAS_AVX_LANES
/** Only inside functions built for AVX2. */
JANGLEBOLT_LANES_INLINE Double4 tanh (const Double4& x) noexcept
{
    return Sleef_cinz_tanhd4_u35avx (x);
}
#endif

} // namespace janglebolt::lanes
