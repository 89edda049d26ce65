/*
 * Converts a system clock moment to the calendar fields of the local time zone, by way of FILETIME
 * and UTC.
 */
#include "platform/local_time.h"

#include <cstdint>
#include <windows.h>

namespace ravo::platform
{

LocalTime ToLocalTime(std::chrono::system_clock::time_point moment) noexcept
{
    // A FILETIME counts tenths of a microsecond from the year 1601.
    using FileTicks = std::chrono::duration<int64_t, std::ratio<1, 10'000'000>>;
    constexpr std::chrono::sys_days kFileEpoch(std::chrono::year(1601) / 1 / 1);

    // Rounded down, also before 1970. The start of 1970 gives 11,644,473,600 seconds, so
    // 116,444,736,000,000,000 ticks.
    const FileTicks ticks = std::chrono::floor<FileTicks>(moment) - kFileEpoch;
    // The low half comes first, then the high half.
    const FILETIME fileTime{static_cast<DWORD>(ticks.count()), static_cast<DWORD>(ticks.count() >> 32)};
    SYSTEMTIME universal{};
    SYSTEMTIME local{};
    FileTimeToSystemTime(&fileTime, &universal);
    // Null selects the time zone that is currently set.
    SystemTimeToTzSpecificLocalTime(nullptr, &universal, &local);
    return {local.wYear,   local.wMonth,  local.wDay,         local.wHour,
            local.wMinute, local.wSecond, local.wMilliseconds};
}

} // namespace ravo::platform
