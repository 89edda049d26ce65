#pragma once

#include <algorithm>
#include <chrono>
#include <ctime>

namespace ravo::platform
{

// A negative duration counts as none.
inline timespec ToTimespec(std::chrono::nanoseconds duration) noexcept
{
    duration = std::max(duration, std::chrono::nanoseconds::zero());
    const auto seconds = std::chrono::floor<std::chrono::seconds>(duration);
    return {static_cast<time_t>(seconds.count()), static_cast<long>((duration - seconds).count())};
}

} // namespace ravo::platform
