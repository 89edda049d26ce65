// The stack's time base: the clock in microseconds, deadlines, sleeping, and the cycle's millisecond counter.
#pragma once

#include "platform/clock.h"

#include <cstdint>

namespace ravo
{

// A moment since the start of the computer, or a duration.
struct EcTime
{
    uint32_t seconds = 0;
    uint32_t microseconds = 0; // below 1,000,000

    bool operator==(const EcTime&) const = default;
};

struct EcTimer
{
    EcTime stop_time;
};

EcTime ec_os_current_time() noexcept;
void ec_os_time_now(EcTime& now) noexcept;

// end - start
EcTime ec_os_time_diff(const EcTime& start, const EcTime& end) noexcept;

// A negative time-out counts as 0.
void ec_os_timer_start(EcTimer& timer, int32_t timeoutUs) noexcept;
bool ec_os_timer_expired(const EcTimer& timer) noexcept;

inline EcTimer StartTimer(int32_t timeoutUs) noexcept
{
    EcTimer timer;
    ec_os_timer_start(timer, timeoutUs);
    return timer;
}

platform::TimePoint ToTimePoint(const EcTime& time) noexcept;

void ec_os_sleep_us(uint32_t durationUs) noexcept;

// Whether `holds` comes true in time. The last look is taken after the deadline, so a thread that was merely
// not scheduled reports no time-out.
template <class Condition>
bool Poll(const EcTimer& timer, uint32_t pauseUs, Condition holds) noexcept
{
    for (;; ec_os_sleep_us(pauseUs))
    {
        const bool expired = ec_os_timer_expired(timer);
        if (holds())
            return true;
        if (expired)
            return false;
    }
}

// Counts process-data cycles as milliseconds. Elapsed is right across a wrap.
void MsCounter_Add(uint32_t milliseconds) noexcept;
uint32_t MsCounter_Get() noexcept;
uint32_t MsCounter_Set(uint32_t value) noexcept;
uint32_t MsCounter_Elapsed(uint32_t stamp) noexcept;

} // namespace ravo
