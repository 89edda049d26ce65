// What all simulated things have in common: one clock and one lock.
#pragma once

#include <chrono>
#include <mutex>

namespace sim
{

using Nanos = std::chrono::nanoseconds;

// Replaces the machine's monotonic clock, before any segment is built.
void UseVirtualClock(Nanos (*now)());
bool IsTimeVirtual();
Nanos Now();

// Re-entrant, so that hooks can call back. Holding it makes several calls one step for the master.
[[nodiscard]] std::unique_lock<std::recursive_mutex> Lock();

// Work that keeps a slave busy for a while. In real time it also ends after a few looks, so that it cannot
// outlast the patience of a master whose clock runs differently.
class BusyTime
{
public:
    void Start(Nanos now, Nanos duration);
    bool IsOver(Nanos now);

private:
    Nanos m_end{};
    int m_looksLeft = 0;
};

} // namespace sim
