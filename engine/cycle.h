// The 1 ms process-data cycle: output image to the wire, wire to the input image, one step of the motion
// core.
//
// It is the one thread that must never be late. With the trace off it allocates nothing, prints nothing and
// waits only for the wire and for two short locks.
#pragma once

#include <atomic>
#include <cstdint>

namespace ravo
{

inline std::atomic<uint32_t> g_cycleCount = 0;

// Under the engine lock, for a mapped network. Stopping waits for the cycle that is running.
bool StartCycle() noexcept;
void StopCycle() noexcept;
bool IsCycleStarted() noexcept;
// Under the engine lock: lets the cycle's thread go to another processor when it has not run for a while.
void FreeStuckCycle() noexcept;

// One cycle.
void Timer_PDO_CommHandler() noexcept;

// Prints the lines that the cycle left about its longest sends and receives. For one thread at a time.
void PrintCycleTimes() noexcept;

} // namespace ravo
