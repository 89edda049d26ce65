// A re-entrant lock that keeps itself free for one thread that must not wait, at the moments when that
// thread is about to want it.
//
// That thread announces each moment with Reserve. From then on the others hold off before they take the lock,
// until the thread has taken it and announced the next moment, or for `longest` at most, so that a thread
// that stops announcing holds nobody up for good. A holder that is already inside at the moment still
// finishes first, so the reservation should begin longer before the moment than the others hold the lock.
#pragma once

#include "platform/clock.h"
#include "platform/sync.h"

#include <atomic>
#include <thread>

namespace ravo::platform
{

class ReservedMutex
{
public:
    explicit ReservedMutex(Duration longest) noexcept : m_longest(longest) {}

    // For every thread but the one that reserves. Waits out a reservation, unless the thread holds the lock
    // already, then takes it.
    void lock() noexcept
    {
        if (!HeldHere())
            WaitOutReservation();
        Take();
    }

    bool try_lock() noexcept
    {
        if (!HeldHere() && IsReserved(Clock::now()))
            return false;
        if (!m_mutex.try_lock())
            return false;
        NoteTaken();
        return true;
    }

    void unlock() noexcept
    {
        if (--m_depth == 0)
            m_owner.store(std::thread::id(), std::memory_order_relaxed);
        m_mutex.unlock();
    }

    // For the thread that reserves: takes the lock without regard to the reservation.
    void LockFirst() noexcept { Take(); }

    // Keeps the lock free for the caller from `from` on. Ends the reservation before, if one is under way.
    void Reserve(TimePoint from) noexcept
    {
        m_from.store(from.time_since_epoch().count(), std::memory_order_release);
    }

    // Holds the lock for a scope, taken by LockFirst.
    class First
    {
    public:
        explicit First(ReservedMutex& mutex) noexcept : m_mutex(mutex) { m_mutex.LockFirst(); }
        ~First() { m_mutex.unlock(); }
        First(const First&) = delete;
        First& operator=(const First&) = delete;

    private:
        ReservedMutex& m_mutex;
    };

private:
    // Short enough that the wait ends soon after the reservation, long enough to cost little.
    static constexpr Duration kBackOff = std::chrono::microseconds(50);

    bool HeldHere() const noexcept
    {
        return m_owner.load(std::memory_order_relaxed) == std::this_thread::get_id();
    }

    bool IsReserved(TimePoint now) const noexcept
    {
        const TimePoint from{Duration(m_from.load(std::memory_order_acquire))};
        return from <= now && now - from < m_longest;
    }

    void WaitOutReservation() const noexcept
    {
        for (TimePoint now = Clock::now(); IsReserved(now); now = Clock::now())
            SleepUntil(now + kBackOff);
    }

    void Take() noexcept
    {
        m_mutex.lock();
        NoteTaken();
    }

    void NoteTaken() noexcept
    {
        if (m_depth++ == 0)
            m_owner.store(std::this_thread::get_id(), std::memory_order_relaxed);
    }

    const Duration m_longest;
    Mutex m_mutex;
    std::atomic<std::thread::id> m_owner; // written by the holder alone; no thread's while free
    uint32_t m_depth = 0;                 // under m_mutex
    std::atomic<Duration::rep> m_from = TimePoint::max().time_since_epoch().count();
};

} // namespace ravo::platform
