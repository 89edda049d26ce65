// The monotonic clock and sleeping. All time in the library comes from here, which lets tests replace it.
#pragma once

#include <chrono>

namespace ravo::platform
{

// Counts from the start of the computer. Safe from any thread, also at its first use.
struct Clock
{
    using duration = std::chrono::nanoseconds;
    using rep = duration::rep;
    using period = duration::period;
    using time_point = std::chrono::time_point<Clock>;
    static constexpr bool is_steady = true;

    static time_point now() noexcept;
};

using Duration = Clock::duration;
using TimePoint = Clock::time_point;

// Returns at or after the deadline: within microseconds on Linux, within about a millisecond on Windows.
void SleepUntil(TimePoint deadline) noexcept;

inline void SleepFor(Duration duration) noexcept
{
    SleepUntil(Clock::now() + duration);
}

} // namespace ravo::platform
