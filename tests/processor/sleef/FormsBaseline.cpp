// The forms every x86-64 processor runs: the portable C one and SSE2; SSE4.1
// takes the same vector type, so it needs no other compiler flags.
#include "SleefForms.h"

#include <sleef.h>

namespace janglebolt::sleeftest
{
const SleefForms portableForms = JANGLEBOLT_SLEEF_FORMS (purec, 1, 1, double, float);
const SleefForms sse2Forms = JANGLEBOLT_SLEEF_FORMS (sse2, 2, 4, __m128d, __m128);
const SleefForms sse4Forms = JANGLEBOLT_SLEEF_FORMS (sse4, 2, 4, __m128d, __m128);
} // namespace janglebolt::sleeftest
