// The period of the motion cycle, in which the planner measures every duration.
#pragma once

#include <cstdint>

namespace ravo
{

constexpr uint32_t kMotionCycleUs = 1000;

// Never 0. Under the lock of the motion core.
inline uint32_t g_CycleTimeUs = kMotionCycleUs;

inline double CycleSeconds() noexcept
{
    return g_CycleTimeUs / 1e6;
}

} // namespace ravo
