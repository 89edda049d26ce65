// A re-entrant lock that keeps itself free for one thread that must not wait, at the moments when that
// thread is about to want it.
//
// That thread announces each moment with Reserve. From then on the others hold off before they take the lock,
// until the thread has taken it and announced the next moment, or for `longest` at most, so that a thread
// that stops announcing holds nobody up for good. They sleep meanwhile, and the announcement wakes them. A
// holder that is already inside at the moment still finishes first, so the reservation should begin longer
// before the moment than the others hold the lock.
#pragma once

#include "platform/clock.h"
#include "platform/sync.h"

#include <atomic>
#include <optional>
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
        // A waiter counts itself before it looks at the moment, so of the two, one sees the other.
        m_from.store(from.time_since_epoch().count());
        if (m_waiters.load() != 0)
            m_announced.Signal();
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
    bool HeldHere() const noexcept
    {
        return m_owner.load(std::memory_order_relaxed) == std::this_thread::get_id();
    }

    // When the reservation under way at `now` ends at the latest; none when there is none.
    std::optional<TimePoint> ReservedUntil(TimePoint now) const noexcept
    {
        const TimePoint from{Duration(m_from.load())};
        if (from > now || now - from >= m_longest)
            return std::nullopt;
        return from + m_longest;
    }

    bool IsReserved(TimePoint now) const noexcept { return ReservedUntil(now).has_value(); }

    // Sleeps until the next announcement. Short sleeps of a timer would on Windows each last until the
    // system's next tick, when the reserving thread has often just woken and not yet taken the lock.
    void WaitOutReservation() noexcept
    {
        if (!IsReserved(Clock::now())) // as a rule
            return;
        m_waiters.fetch_add(1);
        while (const std::optional<TimePoint> end = ReservedUntil(Clock::now()))
            m_announced.WaitUntil(*end);
        if (m_waiters.fetch_sub(1) > 1)
            m_announced.Signal(); // it wakes one waiter, which wakes the next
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
    std::atomic<int> m_waiters = 0; // threads that hold off
    Event m_announced;
};

} // namespace ravo::platform
