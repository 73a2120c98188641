/*
 * Replaces the program's global operator new and delete with versions built on malloc,
 * aligned_alloc and free, and counts every allocation that the plain and aligned forms make on a
 * thread while counting is on for that thread. ScopedAllocationCount turns counting on, records
 * the running total at its start and the previous on/off state, and restores that state when
 * destroyed. A nested scope therefore leaves the outer one still counting, and each scope reports
 * only the allocations made since it began. Both variables are thread_local, so allocations on
 * other threads never reach a scope's count.
 */
#include "support/AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace
{
thread_local bool counting = false;
// Never reset: each scope reads the difference from the total it saw at its start.
thread_local std::size_t allocations = 0;

void* allocate (std::size_t size)
{
    if (counting)
        ++allocations;

    // A request of 0 bytes is served as 1 byte, so that malloc's possibly-null answer for zero is
    // not taken as a failure.
    if (size == 0)
        size = 1;

    if (void* p = std::malloc (size))
        return p;

    throw std::bad_alloc();
}

void* allocateAligned (std::size_t size, std::align_val_t alignment)
{
    if (counting)
        ++allocations;

    const auto align = static_cast<std::size_t> (alignment);
    // aligned_alloc needs a size that is a multiple of the alignment, so it is rounded up: size 40
    // with alignment 32 gives (40 + 31) / 32 * 32 = 64. A size of 0 stays 0 and is then asked for
    // as one alignment unit.
    size = (size + align - 1) / align * align;

    if (void* p = std::aligned_alloc (align, size == 0 ? align : size))
        return p;

    throw std::bad_alloc();
}
} // namespace

// Example: an outer scope starts at a total of 5 and an inner one at 7. The inner destructor puts
// back counting == true, so the outer scope keeps counting.
ScopedAllocationCount::ScopedAllocationCount() : startCount (allocations), wasCounting (counting)
{
    counting = true;
}

ScopedAllocationCount::~ScopedAllocationCount()
{
    counting = wasCounting;
}

std::size_t ScopedAllocationCount::count() const
{
    return allocations - startCount;
}

void* operator new (std::size_t size)
{
    return allocate (size);
}
void* operator new[] (std::size_t size)
{
    return allocate (size);
}
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    // Turns allocate's bad_alloc into the null result that the nothrow forms must give.
    try
    {
        return allocate (size);
    }
    catch (...)
    {
        return nullptr;
    }
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    try
    {
        return allocate (size);
    }
    catch (...)
    {
        return nullptr;
    }
}
void* operator new (std::size_t size, std::align_val_t alignment)
{
    return allocateAligned (size, alignment);
}
void* operator new[] (std::size_t size, std::align_val_t alignment)
{
    return allocateAligned (size, alignment);
}

// <new> declares the sized forms only where sized deallocation is on (GCC's default,
// not clang's); without it they are declared here, so that each replacement has a prototype.
#if !defined(__cpp_sized_deallocation)
void operator delete (void* p, std::size_t) noexcept;
void operator delete[] (void* p, std::size_t) noexcept;
void operator delete (void* p, std::size_t, std::align_val_t) noexcept;
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept;
#endif

// The replacement new forms obtain memory from malloc or aligned_alloc, and free can release
// either. The sized and aligned deletes therefore ignore their extra arguments.
void operator delete (void* p) noexcept
{
    std::free (p);
}
void operator delete[] (void* p) noexcept
{
    std::free (p);
}
void operator delete (void* p, std::size_t) noexcept
{
    std::free (p);
}
void operator delete[] (void* p, std::size_t) noexcept
{
    std::free (p);
}
void operator delete (void* p, std::align_val_t) noexcept
{
    std::free (p);
}
void operator delete[] (void* p, std::align_val_t) noexcept
{
    std::free (p);
}
void operator delete (void* p, std::size_t, std::align_val_t) noexcept
{
    std::free (p);
}
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept
{
    std::free (p);
}
