#pragma once

#include <cstddef>

/** Counts heap allocations made by the calling thread while a scope is open.
    The test executable interposes malloc and friends, so this catches every
    allocation, whether it comes from operator new, the framework's heap
    blocks or the C library. */
class ScopedAllocationCounter
{
public:
    ScopedAllocationCounter();
    ~ScopedAllocationCounter();

    std::size_t getCount() const;

    ScopedAllocationCounter (const ScopedAllocationCounter&) = delete;
    ScopedAllocationCounter& operator= (const ScopedAllocationCounter&) = delete;
};
