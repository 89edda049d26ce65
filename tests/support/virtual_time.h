// Virtual time, linked in place of the platform's clock, threads and locks.
//
// Exactly one thread runs at a time, and time stands still while it does, but for one microsecond per look
// at the clock. When every thread waits, time jumps to the first deadline. So a long time-out costs next to
// nothing, a stalled machine changes nothing, and a test takes the same course on every run.
//
// ThreadSanitizer does not see the hand-over between threads, only the locks that the code itself takes. It
// therefore reports every unguarded access, although no two threads ever run at once.
//
// Tests must start threads with platform::Thread and wait only through the platform layer: a thread that
// blocks in any other way stops them all.
#pragma once

#include "platform/clock.h"
#include "platform/sync.h"

#include <cstdint>

namespace ravo::test
{

// The time, without the tick and the possible change of thread that Clock::now() brings.
platform::TimePoint VirtualNow() noexcept;

// From now on threads also take turns, at random, at every lock and every look at the clock. One seed
// always gives the same interleaving; 0 switches it off.
void ShuffleThreads(uint32_t seed) noexcept;

// Tells Event::WaitUntil when a handle will have something to read; TimePoint::max() for not yet known.
void SetArrivalQuery(platform::TimePoint (*query)(platform::WaitHandle)) noexcept;

// Threads started through the platform layer and not yet joined.
int LiveThreads() noexcept;

// Lets time pass, a millisecond at a time, until the condition holds. False when it did not within the limit.
template <class Condition>
[[nodiscard]] bool Eventually(Condition holds, platform::Duration limit = std::chrono::seconds(10))
{
    const platform::TimePoint deadline = VirtualNow() + limit;
    while (!holds())
    {
        if (VirtualNow() >= deadline)
            return false;
        platform::SleepFor(std::chrono::milliseconds(1));
    }
    return true;
}

} // namespace ravo::test
