#include "trace/timing.h"

#include "platform/clock.h"

namespace ravo
{
namespace
{

template <class Unit>
uint64_t Whole(platform::Duration duration)
{
    return static_cast<uint64_t>(std::chrono::duration_cast<Unit>(duration).count());
}

} // namespace

uint32_t GetTimeMs() noexcept
{
    return static_cast<uint32_t>(Whole<std::chrono::milliseconds>(platform::Clock::now().time_since_epoch()));
}

uint64_t GetTimeUs() noexcept
{
    return Whole<std::chrono::microseconds>(platform::Clock::now().time_since_epoch());
}

bool IsTimeoutMs(uint32_t start, uint32_t ms) noexcept
{
    return DiffU32(start, GetTimeMs()) >= ms;
}

bool IsTimeoutUs(uint64_t start, uint64_t us) noexcept
{
    return DiffU64(start, GetTimeUs()) >= us;
}

int64_t ReadPerfCounter() noexcept
{
    return platform::Clock::now().time_since_epoch().count();
}

uint32_t GetPerfElapsed(int64_t start, PerfUnit unit) noexcept
{
    const platform::Duration elapsed(ReadPerfCounter() - start);
    if (unit == PerfUnit::Microseconds)
        return static_cast<uint32_t>(Whole<std::chrono::microseconds>(elapsed));
    if (unit == PerfUnit::Milliseconds)
        return static_cast<uint32_t>(Whole<std::chrono::milliseconds>(elapsed));
    return static_cast<uint32_t>(Whole<std::chrono::seconds>(elapsed));
}

void TimeoutHook() noexcept {}

} // namespace ravo
