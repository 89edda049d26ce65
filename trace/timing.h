// Time stamps and time-outs as plain numbers, for records that keep them in fixed-width fields. All of them
// read the platform's clock and may be called from any thread.
#pragma once

#include <cstdint>

namespace ravo
{

// Wraps every 49.7 days.
uint32_t GetTimeMs() noexcept;
uint64_t GetTimeUs() noexcept;

// Whether at least that long has passed since `start`, also across a wrap of the count.
bool IsTimeoutMs(uint32_t start, uint32_t ms) noexcept;
bool IsTimeoutUs(uint64_t start, uint64_t us) noexcept;

enum class PerfUnit
{
    Microseconds,
    Milliseconds,
    Seconds
};

// A moment at the clock's full resolution, and the low 32 bits of the whole units that have passed since.
int64_t ReadPerfCounter() noexcept;
uint32_t GetPerfElapsed(int64_t start, PerfUnit unit) noexcept;

// How far a wrapping counter went from `from` to `to`.
constexpr uint16_t DiffU16(uint16_t from, uint16_t to) noexcept
{
    return static_cast<uint16_t>(to - from);
}

constexpr uint32_t DiffU32(uint32_t from, uint32_t to) noexcept
{
    return to - from;
}

constexpr uint64_t DiffU64(uint64_t from, uint64_t to) noexcept
{
    return to - from;
}

// Does nothing: a place for a breakpoint, reached just before a queued motion command is reported timed out.
void TimeoutHook() noexcept;

} // namespace ravo
