// The system's own clock and threads. A slow machine can make things late, so only "never early" is checked.
#include "platform/local_time.h"
#include "platform/periodic_timer.h"
#include "platform/sync.h"
#include "platform/thread.h"

#include <atomic>
#include <ctime>
#include <gtest/gtest.h>

namespace ravo::test
{
namespace
{

using namespace platform;
using namespace std::chrono_literals;

// A negative or zero duration gives a deadline that has already passed when it is used. The others
// include lengths that are not whole milliseconds, such as 2700 us, which rounding down to 2 ms
// would end early.
TEST(Clock, SleepsAndWaitsNeverEndEarly)
{
    Event event;
    for (const Duration duration : {-1000us, 0us, 100us, 300us, 1000us, 2700us})
    {
        TimePoint deadline = Clock::now() + duration;
        SleepUntil(deadline);
        EXPECT_GE(Clock::now(), deadline);

        deadline = Clock::now() + duration;
        // Nothing signals this event, so false can only mean that the deadline came.
        EXPECT_FALSE(event.WaitUntil(deadline));
        EXPECT_GE(Clock::now(), deadline);
    }
}

TEST(Event, KeepsOneSignalAndWakesAWaiter)
{
    Event event;
    event.Signal();
    event.Signal();
    // The two signals have merged into one, and this wait uses it up. A default TimePoint is the
    // clock's epoch, so neither wait has any time to run.
    EXPECT_TRUE(event.WaitUntil(TimePoint()));
    EXPECT_FALSE(event.WaitUntil(TimePoint()));

    Thread thread;
    ASSERT_TRUE(thread.Start("signaller",
                             [&]
                             {
                                 // Gives the main thread time to be waiting already when the
                                 // signal comes.
                                 SleepFor(2ms);
                                 event.Signal();
                             }));
    // Without a real deadline, a lost wake-up hangs here, and a deadline that overflowed inside
    // would return false.
    EXPECT_TRUE(event.WaitUntil(TimePoint::max()));
}

TEST(Thread, RunsAtEveryPriorityAndStartsAgainOnlyAfterJoin)
{
    Thread thread;
    // A plain int will do, since it is read only after Join.
    int runs = 0;
    for (const Priority priority : {Priority::Normal, Priority::High, Priority::TimeCritical})
    {
        ASSERT_TRUE(thread.Start(
            "counter",
            [&]
            {
                SleepFor(1ms);
                ++runs;
            },
            priority, 128'000));
        // Start is refused until Join, even if the first function has already returned, and the
        // refused one must not run.
        EXPECT_FALSE(thread.Start("second", [] { ADD_FAILURE(); }));
        thread.Join();
        EXPECT_FALSE(thread.IsStarted());
    }
    EXPECT_EQ(runs, 3);
}

TEST(Mutex, ExcludesOtherThreadsUntilEveryLockIsUndone)
{
    Mutex mutex;
    // Asks from a thread of its own, as the owner could simply lock again. The temporary lock is
    // gone before Join returns, so the question leaves the mutex as it was.
    const auto isFree = [&]
    {
        bool taken = false;
        Thread thread;
        EXPECT_TRUE(
            thread.Start("trier", [&] { taken = std::unique_lock(mutex, std::try_to_lock).owns_lock(); }));
        thread.Join();
        return taken;
    };
    mutex.lock();
    mutex.lock();
    mutex.unlock();
    // Two locks less one unlock leave one, so the mutex is still held.
    EXPECT_FALSE(isFree());
    mutex.unlock();
    EXPECT_TRUE(isFree());
}

TEST(PeriodicTimer, StopWaitsForARunningCallbackAndTheTimerStartsAgain)
{
    static std::atomic<int> begun;
    static std::atomic<int> ended;
    const auto callback = []
    {
        ++begun;
        SleepFor(10ms);
        ++ended;
    };

    PeriodicTimer timer;
    EXPECT_FALSE(timer.Start(0ms, callback));
    for (int round = 0; round < 2; ++round)
    {
        begun = ended = 0;
        ASSERT_TRUE(timer.Start(1ms, callback));
        EXPECT_FALSE(timer.Start(1ms, callback));
        // A call takes ten periods, so Stop most likely comes while the third is still running.
        while (begun < 3)
            SleepFor(1ms);
        timer.Stop();

        // Had Stop returned during a call, begun would be one ahead of ended here and the
        // comparison below would fail. The sleep leaves 15 periods for a late call to show itself.
        const int calls = ended;
        SleepFor(15ms);
        EXPECT_EQ(begun, calls);
    }
}

TEST(LocalTime, AgreesWithTheCLibrary)
{
    const std::time_t seconds = 1'709'210'096; // 29 February 2024, 12:34:56 in Greenwich
    const std::tm expected = *std::localtime(&seconds);

    // The 789,999 us must be cut to 789 ms, not rounded to 790.
    const LocalTime time = ToLocalTime(std::chrono::system_clock::from_time_t(seconds) + 789'999us);
    EXPECT_EQ(std::tuple(time.year, time.month, time.day),
              std::tuple(2024, expected.tm_mon + 1, expected.tm_mday));
    // Zone offsets are whole minutes here, so the 56 seconds hold everywhere, while hour and
    // minute come from the C library.
    EXPECT_EQ(std::tuple(time.hour, time.minute, time.second, time.millisecond),
              std::tuple(expected.tm_hour, expected.tm_min, 56, 789));
}

} // namespace
} // namespace ravo::test
