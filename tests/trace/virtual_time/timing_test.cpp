/*
 * Checks the time-out arithmetic and the start and end of the viewer search on a virtual clock,
 * which the tests move by sleeping. A jump of some 49 days or an exact bound on a shutdown
 * therefore costs no real waiting.
 */
#include "trace/timing.h"

#include "ravoswecatengine.h"
#include "tests/support/virtual_time.h"
#include "trace/dbg_log.h"
#include "trace/dbg_log_sinks.h"

#include <gtest/gtest.h>

namespace ravo::test
{
namespace
{

using namespace std::chrono_literals;

// The difference runs from the first value to the second, modulo the width: from 65530 it is 6 to
// the wrap and 4 more, which gives 10.
static_assert(DiffU16(65530, 4) == 10 && DiffU32(5, 5) == 0 && DiffU64(UINT64_MAX, 1) == 2);

TEST(Timing, ATimeOutHoldsAcrossTheWrapOfTheMillisecondCount)
{
    platform::SleepUntil(platform::TimePoint(0xFFFFFFF0ms));
    const uint32_t start = GetTimeMs();
    const uint64_t startUs = GetTimeUs();
    EXPECT_EQ(start, 0xFFFFFFF0);
    EXPECT_EQ(startUs / 1000, 0xFFFFFFF0);

    platform::SleepFor(31ms);
    // The millisecond count has wrapped to 0x0F here, yet the difference is 31, one short of the
    // limit.
    EXPECT_FALSE(IsTimeoutMs(start, 32) || IsTimeoutUs(startUs, 32000));
    platform::SleepFor(1ms);
    EXPECT_TRUE(IsTimeoutMs(start, 32) && IsTimeoutUs(startUs, 32000));
    EXPECT_EQ(GetTimeMs(), 0x10u);
}

TEST(Timing, ElapsedTimeIsInWholeUnits)
{
    const int64_t start = ReadPerfCounter();
    platform::SleepFor(2999500us);
    EXPECT_NEAR(GetPerfElapsed(start, PerfUnit::Microseconds), 2999500, 5);
    // 2999.5 ms gives 2999 and 2.9995 s gives 2: fractions are cut off, not rounded.
    EXPECT_EQ(GetPerfElapsed(start, PerfUnit::Milliseconds), 2999u);
    EXPECT_EQ(GetPerfElapsed(start, PerfUnit::Seconds), 2u);
}

TEST(ViewerSearch, BeginsWithTheFirstTextAndEndsWithTheLogger)
{
    DbgLog_Create();
    ecDlog_SetLogType(RAVO_LOG_VIEWER, nullptr);
    ecDlog_SetLogLevel(RAVO_LOG_LEVEL_GETTERS, nullptr);
    // Choosing the viewer while the level is off starts no thread, and raising the level starts
    // none either.
    EXPECT_EQ(LiveThreads(), 0);
    for (int i = 0; i < 3; ++i)
    {
        ecDlog_GetLogLevel();
        platform::SleepFor(25ms);
        EXPECT_EQ(LiveThreads(), 1);
    }

    const platform::TimePoint start = VirtualNow();
    DbgLog_Destroy();
    // The logger must not sit out a pending search; the join then makes sure that the thread is
    // gone.
    EXPECT_LT(VirtualNow() - start, 12ms);
    DbgLog_JoinPipeThread();
    EXPECT_EQ(LiveThreads(), 0);
}

} // namespace
} // namespace ravo::test
