/*
 * Measures the processor time of the calling thread, kernel and user parts added together.
 */
#include "tests/support/processor_time.h"

#include <windows.h>

namespace ravo::test
{
namespace
{

using Ticks = std::chrono::duration<int64_t, std::ratio<1, 10'000'000>>; // of a FILETIME

Ticks InTicks(FILETIME time)
{
    // Widened before the shift, as the high half has only 32 bits: high 1 and low 0 give
    // 4294967296 ticks, about 429.5 seconds.
    return Ticks(static_cast<int64_t>(uint64_t{time.dwHighDateTime} << 32 | time.dwLowDateTime));
}

} // namespace

platform::Duration ThreadProcessorTime() noexcept
{
    FILETIME created{};
    FILETIME ended{};
    FILETIME kernel{};
    FILETIME user{};
    GetThreadTimes(GetCurrentThread(), &created, &ended, &kernel, &user);
    return InTicks(kernel) + InTicks(user);
}

} // namespace ravo::test
