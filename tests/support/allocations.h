// Counts allocations from the heap, by malloc and by new, also under the sanitizers. Link test_allocations.
//
//     const size_t before = ThreadAllocations();
//     ...
//     EXPECT_EQ(ThreadAllocations(), before);
#pragma once

#include <cstddef>

namespace ravo::test
{

// By the calling thread, since it started.
size_t ThreadAllocations() noexcept;

// By all threads.
size_t ProcessAllocations() noexcept;

// Allocated and not yet freed.
size_t HeapBytes() noexcept;

} // namespace ravo::test
