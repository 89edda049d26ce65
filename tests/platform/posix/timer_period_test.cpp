#include "platform/periodic_timer.h"
#include "tests/support/virtual_time.h"

#include <gmock/gmock.h>
#include <vector>

namespace ravo::test
{
namespace
{

using namespace platform;
using namespace std::chrono_literals;

std::vector<TimePoint> g_calls;
std::vector<Duration> g_work; // how long each call takes

// When each call began, in microseconds after the first.
std::vector<int64_t> RunTimer(std::vector<Duration> work)
{
    g_calls.clear();
    g_work = std::move(work);
    PeriodicTimer timer;
    EXPECT_TRUE(timer.Start(1ms,
                            []
                            {
                                if (g_calls.size() == g_work.size())
                                    return;
                                g_calls.push_back(VirtualNow());
                                SleepFor(g_work[g_calls.size() - 1]);
                            }));
    SleepFor(2s);
    timer.Stop();
    EXPECT_EQ(LiveThreads(), 0);

    std::vector<int64_t> begins;
    for (const TimePoint call : g_calls)
        begins.push_back((call - g_calls.front()) / 1us);
    return begins;
}

TEST(TimerPeriod, DoesNotDriftWithTheWorkOfTheCallback)
{
    const std::vector<int64_t> begins = RunTimer(std::vector<Duration>(1001, 700us));
    ASSERT_EQ(begins.size(), 1001U);
    EXPECT_EQ(begins.back(), 1'000'000);
}

TEST(TimerPeriod, DropsMissedPeriodsAndStaysOnItsGrid)
{
    EXPECT_THAT(RunTimer({10us, 5300us, 10us, 1010us, 10us, 10us}),
                testing::ElementsAre(0, 1000, 7000, 8000, 10'000, 11'000));
}

} // namespace
} // namespace ravo::test
