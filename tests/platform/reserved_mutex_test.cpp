// The lock that keeps itself free for one thread. Only the order of events is checked, never a time.
#include "platform/reserved_mutex.h"
#include "platform/thread.h"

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
