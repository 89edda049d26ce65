#include "stack/os.h"

#include <algorithm>
#include <atomic>

namespace ravo
{
namespace
{

using std::chrono::microseconds;
using std::chrono::seconds;

std::atomic<uint32_t> g_msCounter = 0;

EcTime ToEcTime(platform::Duration duration) noexcept
{
    const auto whole = std::chrono::floor<seconds>(duration);
    const auto rest = std::chrono::floor<microseconds>(duration - whole);
    return {static_cast<uint32_t>(whole.count()), static_cast<uint32_t>(rest.count())};
}

} // namespace

platform::TimePoint ToTimePoint(const EcTime& time) noexcept
{
    return platform::TimePoint(seconds(time.seconds) + microseconds(time.microseconds));
}

EcTime ec_os_current_time() noexcept
{
    return ToEcTime(platform::Clock::now().time_since_epoch());
}

void ec_os_time_now(EcTime& now) noexcept
{
    now = ec_os_current_time();
}

EcTime ec_os_time_diff(const EcTime& start, const EcTime& end) noexcept
{
    return ToEcTime(ToTimePoint(end) - ToTimePoint(start));
}

void ec_os_timer_start(EcTimer& timer, int32_t timeoutUs) noexcept
{
    timer.stop_time =
        ToEcTime(platform::Clock::now().time_since_epoch() + microseconds(std::max(timeoutUs, 0)));
}

bool ec_os_timer_expired(const EcTimer& timer) noexcept
{
    return platform::Clock::now() >= ToTimePoint(timer.stop_time);
}

void ec_os_sleep_us(uint32_t durationUs) noexcept
{
    platform::SleepFor(microseconds(durationUs));
}

void MsCounter_Add(uint32_t milliseconds) noexcept
{
    g_msCounter += milliseconds;
}

uint32_t MsCounter_Get() noexcept
{
    return g_msCounter;
}

uint32_t MsCounter_Set(uint32_t value) noexcept
{
    return g_msCounter = value;
}

uint32_t MsCounter_Elapsed(uint32_t stamp) noexcept
{
    return g_msCounter - stamp;
}

} // namespace ravo
