// The lock that keeps itself free for one thread. Only the order of events is checked, and how little
// processor time a wait uses, never the time on a clock.
#include "platform/reserved_mutex.h"
#include "platform/thread.h"
#include "tests/support/processor_time.h"

#include <array>
#include <atomic>
#include <gtest/gtest.h>
#include <mutex>

namespace ravo::test
{
namespace
{

using namespace platform;
using namespace std::chrono_literals;

// Longer than any test runs, so that only Reserve ends a reservation.
constexpr Duration kForAges = std::chrono::hours(1);

TEST(ReservedMutex, OthersHoldOffUntilTheReservingThreadHasHadIt)
{
    ReservedMutex mutex(kForAges);
    mutex.Reserve(Clock::now());
    EXPECT_FALSE(mutex.try_lock());

    std::atomic<bool> taken = false;
    Thread other;
    other.Start("other",
                [&]
                {
                    const std::scoped_lock lock(mutex);
                    taken = true;
                });
    SleepFor(20ms);
    EXPECT_FALSE(taken);
    {
        const ReservedMutex::First first(mutex);
        mutex.Reserve(Clock::now() + kForAges);
    }
    other.Join();
    EXPECT_TRUE(taken);
    EXPECT_TRUE(mutex.try_lock());
    mutex.unlock();
}

// However long the reservation lasts, those who hold off sleep through it, and all of them go when it ends.
TEST(ReservedMutex, OthersSleepWhileTheyHoldOff)
{
    constexpr Duration kHeldOff = 300ms;
    ReservedMutex mutex(kForAges);
    mutex.Reserve(Clock::now());
    std::atomic<int> taken = 0;
    std::array<std::atomic<int64_t>, 2> used{}; // the processor time of each wait
    std::array<Thread, 2> others;
    for (size_t index = 0; index < others.size(); ++index)
        others[index].Start("other",
                            [&, index]
                            {
                                const Duration before = ThreadProcessorTime();
                                const std::scoped_lock lock(mutex);
                                used[index] = (ThreadProcessorTime() - before).count();
                                ++taken;
                            });
    SleepFor(kHeldOff);
    EXPECT_EQ(taken, 0);
    {
        const ReservedMutex::First first(mutex);
        mutex.Reserve(Clock::now() + kForAges);
    }
    for (Thread& other : others)
        other.Join();
    EXPECT_EQ(taken, 2);
    for (const std::atomic<int64_t>& wait : used)
        EXPECT_LT(Duration(wait), kHeldOff / 4); // a spin would take it all
}

TEST(ReservedMutex, AHolderTakesItAgainAndAReservationEndsByItself)
{
    ReservedMutex mutex(30ms);
    std::atomic<int> step = 0;
    Thread holder;
    holder.Start("holder",
                 [&]
                 {
                     const std::scoped_lock outer(mutex);
                     step = 1;
                     while (step != 2)
                         SleepFor(1ms);
                     const std::scoped_lock inner(mutex); // would wait for ever, were it not held here
                     step = 3;
                 });
    while (step != 1)
        SleepFor(1ms);
    mutex.Reserve(Clock::now());
    step = 2;
    holder.Join();
    EXPECT_EQ(step, 3);

    const TimePoint reserved = Clock::now();
    mutex.Reserve(reserved);
    mutex.lock(); // after the reservation's 30 ms
    EXPECT_GE(Clock::now(), reserved + 30ms);
    mutex.unlock();
}

} // namespace
} // namespace ravo::test
