#pragma once

#include <cstdint>
#include <cstring>

/*  Doubles processed side by side, for the four materials of the contact
    model: Double4 fills one AVX register (use it inside functions marked
    target ("avx2")), Double2 one SSE2 register (any x86-64). Built on the
    GCC/Clang vector extension; the helpers are templates over both widths.

    Everything here is always inlined so that it takes on the instruction set
    of the function it is used in. Lane values are bit-identical to the same
    expression evaluated on plain doubles, as long as the compiler is not
    allowed to fuse multiplies and adds (no -mfma / -march with FMA).

    On aarch64 the same Double2 code is Advanced SIMD, which every such
    processor has; the wider kernels are x86-64 only (below).
*/

#if ! (defined (__GNUC__) || defined (__clang__))
 #error "DoubleLanes needs the GCC/Clang vector extension"
#endif

// The vectors never cross a real call boundary (everything is inlined), so
// GCC's warnings about the calling convention of 32-byte vectors in baseline
// code do not apply; they stay silenced for the including file.
#pragma GCC diagnostic ignored "-Wpsabi"

/** Whether this build has the AVX2 and AVX-512 kernels (Double4 in
    functions built for those extensions): x86-64 only. Elsewhere the engine
    runs the two-lane kernels alone. */
#if defined (__x86_64__)
 #define JANGLEBOLT_HAS_AVX_LANES 1
#else
 #define JANGLEBOLT_HAS_AVX_LANES 0
#endif

namespace janglebolt::lanes
{

typedef double Double2 __attribute__ ((vector_size (16)));
typedef double Double4 __attribute__ ((vector_size (32)));

#define JANGLEBOLT_LANES_INLINE inline __attribute__ ((always_inline))

template <typename V>
constexpr int width = static_cast<int> (sizeof (V) / sizeof (double));

/** The 64-bit integer vector that comparisons of V produce. */
template <typename V>
using BitsOf = decltype (V {} < V {});

template <typename V>
JANGLEBOLT_LANES_INLINE V load (const double* source) noexcept
{
    V v;
    std::memcpy (&v, source, sizeof (v));
    return v;
}

template <typename V>
JANGLEBOLT_LANES_INLINE void store (double* destination, const V& v) noexcept
{
    std::memcpy (destination, &v, sizeof (v));
}

template <typename V>
JANGLEBOLT_LANES_INLINE V splat (double value) noexcept
{
    V v;

    for (int i = 0; i < width<V>; ++i)
        v[i] = value;

    return v;
}

template <typename V>
JANGLEBOLT_LANES_INLINE V select (const BitsOf<V>& mask, const V& whenSet, const V& otherwise) noexcept
{
    return mask ? whenSet : otherwise;
}

template <typename V>
JANGLEBOLT_LANES_INLINE V min (const V& a, const V& b) noexcept { return a < b ? a : b; }

template <typename V>
JANGLEBOLT_LANES_INLINE V max (const V& a, const V& b) noexcept { return a > b ? a : b; }

// SSE2 has no blend, so the baseline width gets minpd/maxpd, which compute the same a < b ? a : b.
// (Advanced SIMD has a bitwise select, which the generic form becomes.)
#if defined (__SSE2__)
template <>
JANGLEBOLT_LANES_INLINE Double2 min (const Double2& a, const Double2& b) noexcept { return __builtin_ia32_minpd (a, b); }

template <>
JANGLEBOLT_LANES_INLINE Double2 max (const Double2& a, const Double2& b) noexcept { return __builtin_ia32_maxpd (a, b); }
#endif

// The four-lane width gets vminpd/vmaxpd as well, which compute the same
// a < b ? a : b (and a > b ? a : b) in one instruction where GCC makes the
// generic form a compare and a blend (Clang already picks vminpd/vmaxpd). A
// builtin would need an AVX target on every template it passes through
// (clamp, the kernel's helpers), so the instruction is written out; these are
// only ever inlined into functions built for AVX2, as every use of Double4 is.
#if JANGLEBOLT_HAS_AVX_LANES && ! defined (__clang__)
template <>
JANGLEBOLT_LANES_INLINE Double4 min (const Double4& a, const Double4& b) noexcept
{
    Double4 result;
    asm ("vminpd %2, %1, %0" : "=x" (result) : "x" (a), "xm" (b));
    return result;
}

template <>
JANGLEBOLT_LANES_INLINE Double4 max (const Double4& a, const Double4& b) noexcept
{
    Double4 result;
    asm ("vmaxpd %2, %1, %0" : "=x" (result) : "x" (a), "xm" (b));
    return result;
}
#endif

template <typename V>
JANGLEBOLT_LANES_INLINE V clamp (const V& v, double low, double high) noexcept
{
    return min (max (v, splat<V> (low)), splat<V> (high));
}

/** clamp (v, -limit, limit) for a positive limit, in one instruction instead of
    two: vrangepd with "smaller magnitude, sign of the first operand" returns v
    where |v| <= limit and limit with v's sign where it is larger, which is
    clamp's result bit for bit for every v but NaN (clamp gives -limit, this a
    NaN). Only for functions built for AVX-512DQ and VL, and only where v
    cannot be NaN. */
#if JANGLEBOLT_HAS_AVX_LANES && ! defined (__clang__)
JANGLEBOLT_LANES_INLINE Double4 clampMagnitude (const Double4& v, double limit) noexcept
{
    Double4 result;
    asm ("vrangepd $2, %2, %1, %0" : "=v" (result) : "v" (v), "vm" (splat<Double4> (limit)));
    return result;
}
#endif

template <typename V>
JANGLEBOLT_LANES_INLINE V abs (const V& v) noexcept
{
    return (V) ((BitsOf<V>) v & ~(BitsOf<V>) splat<V> (-0.0));
}

template <typename V>
JANGLEBOLT_LANES_INLINE bool anyNonZero (const V& v) noexcept
{
    const auto nonZero = v != splat<V> (0.0);
    auto any = nonZero[0];

    for (int i = 1; i < width<V>; ++i)
        any |= nonZero[i];

    return any != 0;
}

/** Adds the lanes to a running sum in lane order, as a scalar loop would. */
template <typename V>
JANGLEBOLT_LANES_INLINE double addInOrder (double sum, const V& v) noexcept
{
    for (int i = 0; i < width<V>; ++i)
        sum += v[i];

    return sum;
}

} // namespace janglebolt::lanes
