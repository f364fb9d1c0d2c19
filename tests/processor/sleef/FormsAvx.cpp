// Compiled with -mavx (tests/processor/CMakeLists.txt).
#include "SleefForms.h"

#include <sleef.h>

namespace janglebolt::sleeftest
{
const SleefForms avxForms = JANGLEBOLT_SLEEF_FORMS (avx, 4, 8, __m256d, __m256);
} // namespace janglebolt::sleeftest
