// The calendar, for time stamps. Never for measuring: see clock.h.
#pragma once

#include <chrono>

namespace ravo::platform
{

struct LocalTime
{
    int year, month, day, hour, minute, second, millisecond;
};

// May lock and read the time-zone files, so the cycle only notes the moment and has it converted elsewhere.
LocalTime
ToLocalTime(std::chrono::system_clock::time_point moment = std::chrono::system_clock::now()) noexcept;

} // namespace ravo::platform
