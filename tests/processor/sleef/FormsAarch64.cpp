// The forms an aarch64 build runs: the portable C one and Advanced SIMD
// without fused multiply-add, which every aarch64 processor has. SLEEF's
// Advanced SIMD form with FMA and its scalable SVE forms are left alone: the
// engine calls neither.
#include "SleefForms.h"

#include <sleef.h>

namespace janglebolt::sleeftest
{
const SleefForms portableForms = JANGLEBOLT_SLEEF_FORMS (purec, 1, 1, double, float);
const SleefForms advsimdnofmaForms = JANGLEBOLT_SLEEF_FORMS (advsimdnofma, 2, 4, float64x2_t, float32x4_t);
} // namespace janglebolt::sleeftest
