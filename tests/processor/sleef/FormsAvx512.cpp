// Compiled with -mavx512f (tests/processor/CMakeLists.txt). SLEEF's
// avx512fnofma form is the one without fused multiply-add.
#include "SleefForms.h"

#include <sleef.h>

namespace janglebolt::sleeftest
{
const SleefForms avx512Forms = JANGLEBOLT_SLEEF_FORMS (avx512fnofma, 8, 16, __m512d, __m512);
} // namespace janglebolt::sleeftest
