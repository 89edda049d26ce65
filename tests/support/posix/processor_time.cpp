/*
 * Reads the clock that advances only while the calling thread runs, and returns it as a Duration.
 */
#include "tests/support/processor_time.h"

#include <ctime>

namespace ravo::test
{

platform::Duration ThreadProcessorTime() noexcept
{
    timespec used{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &used);
    return std::chrono::seconds(used.tv_sec) + std::chrono::nanoseconds(used.tv_nsec);
}

} // namespace ravo::test
