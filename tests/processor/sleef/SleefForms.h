#pragma once

// Every x86-64 form of the SLEEF functions the engine is to use, as tables of
// plain batch functions. Each form's table is built in a file of its own,
// compiled for the processor extension that form needs, so that the test
// program as a whole still runs on a processor without AVX or AVX-512:
// sleef.h declares those forms only to code built for them, and their vector
// arguments travel in registers only in such code. Those files use nothing
// from the standard library that the linker could share with the baseline
// code, so no AVX instruction can leak into it.

#include <cstddef>
#include <cstring>

namespace janglebolt::sleeftest
{
/** Applies a function to x (and y, for two arguments) over n values. */
template <typename Scalar>
using Batch = void (*) (const Scalar* x, const Scalar* y, Scalar* out, std::size_t n);

struct SleefForms
{
    Batch<double> tanhDouble, tanh35Double, exp1035Double, expm1Double, expDouble, logDouble, log10Double, sinDouble, cosDouble, powDouble;
    Batch<float> expFloat, logFloat, powFloat;
};

/** Batches are padded to a multiple of the widest form's lanes. */
constexpr std::size_t widestLanes = 16;

extern const SleefForms portableForms, sse2Forms, sse4Forms, avxForms, avx512Forms;
extern const SleefForms advsimdnofmaForms; // aarch64 builds

namespace
{
    // Vec is the form's argument type: the scalar itself for the portable form.
    template <typename Vec, typename Scalar, int arguments, auto F>
    void applyLanes (const Scalar* x, const Scalar* y, Scalar* out, std::size_t n)
    {
        constexpr std::size_t lanes = sizeof (Vec) / sizeof (Scalar);
        for (std::size_t i = 0; i < n; i += lanes)
        {
            Vec a, b, r;
            std::memcpy (&a, x + i, sizeof a);
            std::memcpy (&b, y + i, sizeof b);
            if constexpr (arguments == 1)
                r = F (a);
            else
                r = F (a, b);
            std::memcpy (out + i, &r, sizeof r);
        }
    }
} // namespace
} // namespace janglebolt::sleeftest

// One form's table: the names differ only in the lane counts and the suffix.
#define JANGLEBOLT_SLEEF_FORMS(suffix, doubleLanes, floatLanes, DoubleVec, FloatVec)                                   \
    SleefForms                                                                                                         \
    {                                                                                                                  \
        &applyLanes<DoubleVec, double, 1, Sleef_cinz_tanhd##doubleLanes##_u10##suffix>,                                   \
            &applyLanes<DoubleVec, double, 1, Sleef_cinz_tanhd##doubleLanes##_u35##suffix>,                               \
            &applyLanes<DoubleVec, double, 1, Sleef_cinz_exp10d##doubleLanes##_u35##suffix>,                              \
            &applyLanes<DoubleVec, double, 1, Sleef_cinz_expm1d##doubleLanes##_u10##suffix>,                              \
            &applyLanes<DoubleVec, double, 1, Sleef_cinz_expd##doubleLanes##_u10##suffix>,                                \
            &applyLanes<DoubleVec, double, 1, Sleef_cinz_logd##doubleLanes##_u10##suffix>,                                \
            &applyLanes<DoubleVec, double, 1, Sleef_cinz_log10d##doubleLanes##_u10##suffix>,                              \
            &applyLanes<DoubleVec, double, 1, Sleef_cinz_sind##doubleLanes##_u10##suffix>,                                \
            &applyLanes<DoubleVec, double, 1, Sleef_cinz_cosd##doubleLanes##_u10##suffix>,                                \
            &applyLanes<DoubleVec, double, 2, Sleef_cinz_powd##doubleLanes##_u10##suffix>,                                \
            &applyLanes<FloatVec, float, 1, Sleef_cinz_expf##floatLanes##_u10##suffix>,                                   \
            &applyLanes<FloatVec, float, 1, Sleef_cinz_logf##floatLanes##_u10##suffix>,                                   \
            &applyLanes<FloatVec, float, 2, Sleef_cinz_powf##floatLanes##_u10##suffix>                                    \
    }
