#pragma once

// Which vector width the engine uses on this processor, and the array forms
// of the per-sample functions in that width. Every width gives the same
// bits (Maths.h); the widest one the processor has is only the fastest.
//
// JANGLEBOLT_LANES=sse2, avx2 or avx512 in the environment caps the width,
// read once when the library loads: tests and bug reports use it to run the
// narrower paths on a processor that has wider ones. A width the processor
// lacks is never chosen.

namespace janglebolt::maths
{

enum class LaneWidth
{
    sse2,  // two doubles a register: SSE2 on every x86-64 processor (Advanced SIMD on aarch64, its only width)
    avx2,  // four doubles a register, 16 registers
    avx512 // AVX-512F, VL and DQ: 32 registers, eight doubles
};

/** The widest width this processor has, within JANGLEBOLT_LANES. */
LaneWidth widestLanes() noexcept;

/** values[i] = tanh (values[i]) for i < count. */
void tanhInPlace (double* values, int count) noexcept;

/** gains[i] = 10^(decibels[i] / 20) for i < count (maths::decibelsToGain of each). */
void decibelsToGains (const double* decibels, double* gains, int count) noexcept;

/** Whether this processor can run the given width (whatever JANGLEBOLT_LANES says). */
bool processorHas (LaneWidth width) noexcept;

/** The same in a given width, which the processor must have: for tests. */
void tanhInPlace (LaneWidth width, double* values, int count) noexcept;
void decibelsToGains (LaneWidth width, const double* decibels, double* gains, int count) noexcept;

} // namespace janglebolt::maths
