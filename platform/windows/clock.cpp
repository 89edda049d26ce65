#include "platform/clock.h"

#include "platform/windows/handle.h"

#include <mmsystem.h>

namespace ravo::platform
{
namespace
{

using std::chrono::milliseconds;

// Windows sleeps in whole milliseconds. A rest up to this long is spun away; a longer one is rounded up.
constexpr std::chrono::microseconds kLongestSpin(250);

int64_t StartClock()
{
    timeBeginPeriod(1); // or every sleep would last up to 16 ms
    LARGE_INTEGER frequency{};
    QueryPerformanceFrequency(&frequency);
    return frequency.QuadPart;
}

} // namespace

TimePoint Clock::now() noexcept
{
    static const int64_t ticksPerSecond = StartClock();
    LARGE_INTEGER ticks{};
    QueryPerformanceCounter(&ticks);

    // Whole seconds apart, or the product would overflow within minutes.
    return TimePoint(std::chrono::seconds(ticks.QuadPart / ticksPerSecond) +
                     Duration(ticks.QuadPart % ticksPerSecond * period::den / ticksPerSecond));
}

void SleepUntil(TimePoint deadline) noexcept
{
    for (TimePoint now = Clock::now(); now < deadline; now = Clock::now())
    {
        if (deadline - now > kLongestSpin)
            Sleep(ToTimeout(std::chrono::ceil<milliseconds>(deadline - now - kLongestSpin)));
        else
            YieldProcessor();
    }
}

} // namespace ravo::platform
