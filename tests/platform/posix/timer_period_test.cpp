#include "platform/periodic_timer.h"
#include "tests/support/virtual_time.h"

#include <atomic>
#include <gmock/gmock.h>
#include <mutex>
#include <pthread.h>
#include <sched.h>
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

cpu_set_t Processors()
{
    cpu_set_t processors;
    CPU_ZERO(&processors);
    pthread_getaffinity_np(pthread_self(), sizeof processors, &processors);
    return processors;
}

// A companion wakes on the timer's processor once the timer's callback is done, but never more than half a
// period after the timer, and has its own processors back once there is no timer to follow.
TEST(TimerCompanion, WakesAfterTheTimersCallbackOnItsProcessor)
{
    static std::mutex lock;
    static Duration work;
    static TimePoint callBegan;
    static TimePoint callEnded;
    static cpu_set_t timersProcessors;
    const auto timer = [](auto read)
    {
        const std::scoped_lock hold(lock);
        return read();
    };
    const cpu_set_t own = Processors();
    TimerCompanion companion;

    for (const Duration callback : {Duration(300us), Duration(800us)})
    {
        SCOPED_TRACE(callback / 1us);
        work = callback;
        PeriodicTimer periodic;
        ASSERT_TRUE(periodic.Start(1ms,
                                   []
                                   {
                                       {
                                           const std::scoped_lock hold(lock);
                                           callBegan = VirtualNow();
                                       }
                                       SleepFor(work);
                                       const std::scoped_lock hold(lock);
                                       callEnded = VirtualNow();
                                       timersProcessors = Processors();
                                   }));
        SleepFor(3500us);
        for (int pass = 0; pass < 20; ++pass)
        {
            companion.Sleep(1ms);
            const TimePoint woke = VirtualNow();
            const TimePoint began = timer([] { return callBegan; });
            const TimePoint ended = timer([] { return callEnded; });
            if (callback < 500us)
            {
                EXPECT_GT(ended, began) << pass;
                EXPECT_GE(woke, ended) << pass;
                EXPECT_LT(woke - ended, 50us) << pass;
            }
            else
            {
                EXPECT_LT(ended, began) << pass; // the call runs on
                EXPECT_GT(woke - began, 490us) << pass;
                EXPECT_LT(woke - began, 510us) << pass;
            }

            const cpu_set_t kept = Processors();
            const cpu_set_t timers = timer([] { return timersProcessors; });
            EXPECT_EQ(CPU_COUNT(&kept), 1) << pass;
            EXPECT_TRUE(CPU_EQUAL(&kept, &timers)) << pass;
            EXPECT_TRUE(CPU_ISSET(sched_getcpu(), &kept)) << pass;
        }
        periodic.Stop();
    }

    const TimePoint before = VirtualNow();
    companion.Sleep(1ms);
    EXPECT_GE(VirtualNow() - before, 1ms);
    cpu_set_t again = Processors();
    EXPECT_TRUE(CPU_EQUAL(&again, &own));
}

// While a companion sleeps here, the timer takes it along when it moves. Once let go, it may run on any of
// its processors, also when the timer starts or moves after that.
TEST(TimerCompanion, FollowsTheTimerOnlyUntilItIsLetGo)
{
    static std::atomic<int> moveTo{-1};
    static std::atomic<int> timersProcessor{-1};
    const cpu_set_t own = Processors();
    ASSERT_GT(CPU_COUNT(&own), 1) << "a machine with one processor shows nothing";
    TimerCompanion companion;
    PeriodicTimer periodic;
    ASSERT_TRUE(periodic.Start(1ms,
                               []
                               {
                                   if (const int processor = moveTo.exchange(-1); processor >= 0)
                                   {
                                       cpu_set_t only;
                                       CPU_ZERO(&only);
                                       CPU_SET(processor, &only);
                                       pthread_setaffinity_np(pthread_self(), sizeof only, &only);
                                   }
                                   timersProcessor = sched_getcpu();
                               }));
    // As the system might, to a processor where the companion has not been yet.
    const auto moveTheTimer = [&]
    {
        int other = 0;
        while (!CPU_ISSET(other, &own) || other == timersProcessor)
            ++other;
        moveTo = other;
        return other;
    };
    const auto expectFree = [&](const char* when)
    {
        SleepFor(3ms); // as an idle mirror does
        const cpu_set_t now = Processors();
        EXPECT_TRUE(CPU_EQUAL(&now, &own)) << when;
    };
    const auto expectWithTheTimer = [&](const char* when)
    {
        const cpu_set_t now = Processors();
        EXPECT_EQ(CPU_COUNT(&now), 1) << when;
        EXPECT_TRUE(CPU_ISSET(timersProcessor, &now)) << when;
    };

    expectFree("once the timer has started");
    moveTheTimer();
    expectFree("once the timer has moved");

    companion.Sleep(1ms);
    expectWithTheTimer("while it follows");
    const int next = moveTheTimer();
    companion.Sleep(1ms); // the timer moves while it sleeps
    EXPECT_EQ(timersProcessor, next);
    expectWithTheTimer("taken along");

    companion.LetGo();
    expectFree("once let go");
    moveTheTimer();
    expectFree("once let go and the timer has moved");
    periodic.Stop();
}

// A timer that has not woken for a long while is let go from its processor, by a thread that can still run.
TEST(TimerPeriod, IsLetGoFromItsProcessorWhenStuck)
{
    static std::atomic<int> calls{0};
    static std::atomic<int> processorsAfterHold{0};
    PeriodicTimer timer;
    ASSERT_TRUE(timer.Start(1ms,
                            []
                            {
                                if (++calls == 3)
                                {
                                    SleepFor(30ms); // as if held
                                    const cpu_set_t processors = Processors();
                                    processorsAfterHold = CPU_COUNT(&processors);
                                }
                            }));
    SleepFor(5ms);
    const cpu_set_t processors = Processors();
    ASSERT_GT(CPU_COUNT(&processors), 1) << "a machine with one processor shows nothing";
    timer.LetGoIfStuck(); // not yet stuck
    SleepFor(25ms);
    timer.LetGoIfStuck();
    SleepFor(10ms);
    timer.Stop();
    EXPECT_EQ(processorsAfterHold, CPU_COUNT(&processors));
}

} // namespace
} // namespace ravo::test
