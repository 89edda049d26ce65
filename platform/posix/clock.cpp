/*
 * Reads and sleeps by the monotonic clock, so setting the calendar clock moves no deadline.
 */
#include "platform/clock.h"

#include "platform/posix/timespec.h"

#include <cerrno>

namespace ravo::platform
{

TimePoint Clock::now() noexcept
{
    timespec time{};
    clock_gettime(CLOCK_MONOTONIC, &time);
    return TimePoint(std::chrono::seconds(time.tv_sec) + std::chrono::nanoseconds(time.tv_nsec));
}

void SleepUntil(TimePoint deadline) noexcept
{
    const timespec time = ToTimespec(deadline.time_since_epoch());
    // The deadline is absolute, so a sleep that a signal broke off resumes without drifting.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &time, nullptr) == EINTR)
        continue;
}

} // namespace ravo::platform
