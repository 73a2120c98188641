#pragma once

#include <cstddef>

// Counts heap allocations made by the current thread while a ScopedAllocationCount
// is alive. The global operator new of every test executable reports here.
class ScopedAllocationCount
{
public:
    ScopedAllocationCount();
    ~ScopedAllocationCount();

    std::size_t count() const;

    ScopedAllocationCount (const ScopedAllocationCount&) = delete;
    ScopedAllocationCount& operator= (const ScopedAllocationCount&) = delete;

private:
    std::size_t startCount;
    bool wasCounting;
};

// Expects the statement to perform no heap allocation on this thread.
#define EXPECT_NO_ALLOCATION(statement)                                                                                                    \
    do                                                                                                                                     \
    {                                                                                                                                      \
        ScopedAllocationCount allocationCount_;                                                                                            \
        statement;                                                                                                                         \
        EXPECT_EQ (allocationCount_.count(), 0u) << "allocated in: " #statement;                                                           \
    } while (false)
