/*
 * Checks virtual time from outside: a seeded shuffle must repeat its order of threads, and a timed
 * wait must end at the signal or at its deadline, with the clock exactly there. The tests read the
 * time with VirtualNow, which adds no tick, so whole hours compare exactly.
 */
#include "tests/support/virtual_time.h"

#include "platform/thread.h"

#include <gtest/gtest.h>

#include <string>

namespace ravo::test
{
namespace
{

using namespace std::chrono_literals;

std::string Interleaving(uint32_t seed)
{
    ShuffleThreads(seed);
    platform::Mutex lock;
    std::string order;
    std::array<platform::Thread, 3> threads;
    for (size_t i = 0; i < threads.size(); ++i)
    {
        threads[i].Start("writer",
                         [&, i]
                         {
                             for (int round = 0; round < 20; ++round)
                             {
                                 // The lock is where a shuffled thread may lose its turn, so the
                                 // order of the letters shows the interleaving.
                                 const std::scoped_lock guard(lock);
                                 order += static_cast<char>('a' + i);
                             }
                         });
    }
    for (platform::Thread& thread : threads)
        thread.Join();
    ShuffleThreads(0);
    return order;
}

TEST(VirtualTime, ASeedFixesTheInterleaving)
{
    EXPECT_EQ(Interleaving(1), Interleaving(1));
    EXPECT_NE(Interleaving(1), Interleaving(2));
    EXPECT_EQ(LiveThreads(), 0);
}

TEST(VirtualTime, AWaitEndsAtTheSignalOrTheDeadline)
{
    platform::Event event;
    const platform::TimePoint start = VirtualNow();
    platform::Thread signaller;
    signaller.Start("signaller",
                    [&]
                    {
                        platform::SleepUntil(start + 1h);
                        event.Signal();
                    });

    EXPECT_TRUE(event.WaitUntil(start + 2h));
    EXPECT_EQ(VirtualNow() - start, 1h);
    // The first wait has used up the signal, so only the deadline ends this one.
    EXPECT_FALSE(event.WaitUntil(start + 2h));
    EXPECT_EQ(VirtualNow() - start, 2h);
}

} // namespace
} // namespace ravo::test
