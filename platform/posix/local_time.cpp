/*
 * Splits a moment into local calendar fields with the C library's time-zone conversion.
 */
#include "platform/local_time.h"

#include <ctime>

namespace ravo::platform
{

LocalTime ToLocalTime(std::chrono::system_clock::time_point moment) noexcept
{
    using namespace std::chrono;
    constexpr int kFirstYear = 1900;

    // Rounding down keeps the milliseconds within 0 to 999 before 1970 too: -0.25 s gives second
    // -1 and 750 ms.
    const auto second = floor<seconds>(moment);
    const time_t time = system_clock::to_time_t(second);
    tm local{};
    localtime_r(&time, &local);
    return {.year = local.tm_year + kFirstYear,
            .month = local.tm_mon + 1,
            .day = local.tm_mday,
            .hour = local.tm_hour,
            .minute = local.tm_min,
            .second = local.tm_sec,
            .millisecond = static_cast<int>(floor<milliseconds>(moment - second).count())};
}

} // namespace ravo::platform
