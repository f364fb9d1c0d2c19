/*
 * Replaces the C allocation functions with versions that note the call and forward it to glibc.
 * The note counts only while a ScopedAllocationCounter is open on the calling thread. Memory still
 * comes from glibc's allocator, so free needs no replacement.
 */
#include "AllocationCounter.h"

#include <cerrno>
#include <cstdlib>

// glibc's own entry points, so the interposed versions below can forward.
extern "C"
{
    void* __libc_malloc (std::size_t);
    void* __libc_calloc (std::size_t, std::size_t);
    void* __libc_realloc (void*, std::size_t);
    void* __libc_memalign (std::size_t, std::size_t);
}

namespace
{
    // Both variables belong to one thread, so getCount must be called on the thread that opened
    // the counter. Only one counter can be open per thread at a time: a nested one would reset the
    // count and, on closing, stop the outer one.
    thread_local bool counting = false;
    thread_local std::size_t allocationCount = 0;

    inline void noteAllocation() noexcept
    {
        if (counting)
            ++allocationCount;
    }
} // namespace

extern "C"
{
    void* malloc (std::size_t size)
    {
        noteAllocation();
        return __libc_malloc (size);
    }

    void* calloc (std::size_t count, std::size_t size)
    {
        noteAllocation();
        return __libc_calloc (count, size);
    }

    void* realloc (void* pointer, std::size_t size)
    {
        // Each call counts once, even when the block is resized in place.
        noteAllocation();
        return __libc_realloc (pointer, size);
    }

    void* memalign (std::size_t alignment, std::size_t size)
    {
        noteAllocation();
        return __libc_memalign (alignment, size);
    }

    void* aligned_alloc (std::size_t alignment, std::size_t size)
    {
        noteAllocation();
        return __libc_memalign (alignment, size);
    }

    int posix_memalign (void** result, std::size_t alignment, std::size_t size)
    {
        // posix_memalign reports failure through its return value and leaves the caller's pointer
        // untouched.
        noteAllocation();
        void* pointer = __libc_memalign (alignment, size);
        if (pointer == nullptr)
            return ENOMEM;
        *result = pointer;
        return 0;
    }
}

ScopedAllocationCounter::ScopedAllocationCounter()
{
    allocationCount = 0;
    counting = true;
}

ScopedAllocationCounter::~ScopedAllocationCounter()
{
    counting = false;
}

std::size_t ScopedAllocationCounter::getCount() const
{
    return allocationCount;
}
