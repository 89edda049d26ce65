// Locks and events between the threads of this process.
#pragma once

#include "platform/clock.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>

namespace ravo::platform
{

// A re-entrant lock, for use with std::scoped_lock. Where the system allows, its holder inherits the
// priority of a waiter, so the cycle is not held up for long by a preempted caller.
class Mutex
{
public:
    Mutex() noexcept;
    ~Mutex();
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    void lock() noexcept;
    bool try_lock() noexcept;
    void unlock() noexcept;

    // For a thread that would rather spin a moment than sleep while a holder who runs is about to let go,
    // since being woken takes far longer: tries for a few microseconds, then waits as lock() does.
    void LockSoon() noexcept
    {
        constexpr auto kSpin = std::chrono::microseconds(10);
        if (try_lock()) // as a rule, with no look at the clock
            return;
        const TimePoint until = Clock::now() + kSpin;
        do
        {
#if defined(__i386__) || defined(__x86_64__)
            __builtin_ia32_pause();
#endif
            if (try_lock())
                return;
        } while (Clock::now() < until);
        lock();
    }

private:
    alignas(8) std::array<std::byte, 64> m_native;
};

// Something of the system that can be waited for: a file descriptor or a Windows handle.
enum class WaitHandle : intptr_t
{
    None = -1
};

// Wakes one waiting thread. A signal that nobody waits for is kept for the next wait.
// It owns a handle of the system, so it should live only as long as the activity that it serves.
class Event
{
public:
    Event() noexcept;
    ~Event();
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    void Signal() noexcept;

    // Blocks until the event is signalled (true, and the signal is used up), the deadline has passed or
    // `other` has something to read (both false). TimePoint::max() waits without limit.
    bool WaitUntil(TimePoint deadline, WaitHandle other = WaitHandle::None) noexcept;

private:
    intptr_t m_native;
};

} // namespace ravo::platform
