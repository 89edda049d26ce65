/*
 * Counts allocations per thread and for the whole process, so that a test can compare the numbers
 * before and after. In a sanitized build a hook calls Count; otherwise the functions at the end
 * do, and pass the request on to the C library. HeapBytes asks the allocator and does not use the
 * counters.
 */
#include "tests/support/allocations.h"

#include <atomic>
#include <cstdlib>
#include <malloc.h>

namespace
{

thread_local size_t g_byThread = 0;
std::atomic<size_t> g_byProcess = 0;

void Count() noexcept
{
    ++g_byThread;
    // Relaxed is enough: the number orders no other memory.
    g_byProcess.fetch_add(1, std::memory_order_relaxed);
}

} // namespace

size_t ravo::test::ThreadAllocations() noexcept
{
    return g_byThread;
}

size_t ravo::test::ProcessAllocations() noexcept
{
    return g_byProcess.load(std::memory_order_relaxed);
}

#ifdef RAVO_SANITIZED

// The sanitizers bring their own allocator, which calls back.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*onMalloc)(const volatile void*, size_t),
                                                         void (*onFree)(const volatile void*));

// Runs with the static initialisers, so what was allocated before that is not counted.
[[maybe_unused]] static const int g_hooked = __sanitizer_install_malloc_and_free_hooks(
    [](const volatile void*, size_t) { Count(); }, [](const volatile void*) {});

extern "C" size_t __sanitizer_get_current_allocated_bytes();

size_t ravo::test::HeapBytes() noexcept
{
    return __sanitizer_get_current_allocated_bytes();
}

#else

size_t ravo::test::HeapBytes() noexcept
{
    const struct mallinfo2 heap = mallinfo2();
    // Blocks mapped on their own are not in uordblks, so hblkhd adds them.
    return heap.uordblks + heap.hblkhd;
}

// These stand in front of the C library's, for the shared libraries too.
#pragma GCC visibility push(default)
extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);
void* __libc_memalign(size_t alignment, size_t size);

void* malloc(size_t size) noexcept
{
    Count();
    return __libc_malloc(size);
}

void* calloc(size_t count, size_t size) noexcept
{
    Count();
    return __libc_calloc(count, size);
}

void* realloc(void* block, size_t size) noexcept
{
    // Counts once per call, even if the block stays where it is.
    Count();
    return __libc_realloc(block, size);
}

void* aligned_alloc(size_t alignment, size_t size) noexcept
{
    Count();
    return __libc_memalign(alignment, size);
}
}
#pragma GCC visibility pop

#endif
