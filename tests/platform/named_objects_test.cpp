/*
 * Checks mutexes and shared memory that processes find by name. Peer programs play the other
 * processes: they take commands line by line, and killing one shows what is left of its locks and
 * mappings. An object lives as long as somebody has it open, so the order in which the tests open,
 * close and kill decides whether the next Open joins the old object or makes a new one.
 */
#include "platform/named_mapping.h"
#include "platform/named_mutex.h"
#include "platform/thread.h"
#include "tests/support/child_process.h"

#include <algorithm>
#include <array>
#include <gtest/gtest.h>

namespace ravo::test
{
namespace
{

using namespace platform;
using namespace std::chrono_literals;

// The same size as in the peers' "map" commands, so that both sides mean the same last byte.
constexpr size_t kSize = 100'000;

// peer.cpp has the commands. "get" and "put" reach the last byte of its mapping.
struct Peer : ChildProcess
{
    Peer() : ChildProcess({PEER_PROGRAM}) {}
};

// Tries the lock for 5 ms. The NamedLock is a temporary, so a lock that was acquired is undone
// before the thread ends.
LockResult LockOnAnotherThread(NamedMutex& mutex)
{
    LockResult result = LockResult::Failed;
    Thread thread;
    EXPECT_TRUE(thread.Start("locker", [&] { result = NamedLock(mutex, 5ms).Outcome(); }));
    thread.Join();
    return result;
}

TEST(NamedMutex, ExcludesAnotherProcessUntilEveryLockIsUndone)
{
    NamedMutex mutex;
    Peer peer;
    ASSERT_TRUE(mutex.Open("test-excludes"));
    ASSERT_EQ(mutex.Lock(0ms), LockResult::Acquired);
    // The owning thread may lock again, but each lock then needs its own Unlock.
    ASSERT_EQ(mutex.Lock(0ms), LockResult::Acquired);

    ASSERT_EQ(peer.Ask("mutex test-excludes"), "ok");
    mutex.Unlock();
    EXPECT_EQ(peer.Ask("unlock"), "ok"); // not its lock to undo
    EXPECT_EQ(peer.Ask("lock 10"), "failed");

    // Sent without waiting for the answer, which can come only after the Unlock below; Ask would
    // block here.
    peer.WriteLine("lock 3600000");
    mutex.Unlock();
    EXPECT_EQ(peer.ReadLine(), "acquired");
    EXPECT_EQ(mutex.Lock(10ms), LockResult::Failed);
}

TEST(NamedMutex, ExcludesAnotherThreadAndFailsWhileClosed)
{
    NamedMutex mutex;
    EXPECT_EQ(mutex.Lock(0ms), LockResult::Failed);
    ASSERT_TRUE(mutex.Open("test-threads"));
    {
        const NamedLock lock(mutex, 0ms);
        // Opening it again while it is locked succeeds and does not drop the lock.
        EXPECT_TRUE(mutex.Open("test-threads"));
        EXPECT_EQ(LockOnAnotherThread(mutex), LockResult::Failed);
    }
    EXPECT_EQ(LockOnAnotherThread(mutex), LockResult::Acquired);
    mutex.Close();
    EXPECT_EQ(mutex.Lock(0ms), LockResult::Failed);
}

TEST(NamedMutex, ReportsOnceThatItsHolderWasKilled)
{
    NamedMutex mutex;
    Peer peer;
    ASSERT_TRUE(mutex.Open("test-abandoned"));
    ASSERT_EQ(peer.Ask("mutex test-abandoned"), "ok");
    ASSERT_EQ(peer.Ask("lock 0"), "acquired");
    ASSERT_EQ(peer.Ask("lock 0"), "acquired");
    peer.Kill();
    {
        // Abandoned still means locked: the other thread is kept out until this scope ends. After
        // that the mutex is an ordinary one again.
        const NamedLock lock(mutex, 1h);
        EXPECT_EQ(lock.Outcome(), LockResult::Abandoned);
        EXPECT_EQ(LockOnAnotherThread(mutex), LockResult::Failed);
    }
    EXPECT_EQ(LockOnAnotherThread(mutex), LockResult::Acquired);
}

TEST(NamedMutex, IsNewAfterEveryHolderWasKilled)
{
    Peer peer;
    ASSERT_EQ(peer.Ask("mutex test-renewed"), "ok");
    ASSERT_EQ(peer.Ask("lock 0"), "acquired");
    peer.Kill();

    // Opened only after the kill, unlike in the test above, so no holder carried the old mutex
    // over and nothing is reported as abandoned.
    NamedMutex mutex;
    ASSERT_TRUE(mutex.Open("test-renewed"));
    EXPECT_EQ(NamedLock(mutex, 0ms).Outcome(), LockResult::Acquired);
}

TEST(NamedMapping, KeepsItsContentsWhileOneHolderLivesAndNoLonger)
{
    Peer creator;
    Peer heir;
    ASSERT_EQ(creator.Ask("map test-life 100000"), "ok");
    ASSERT_EQ(creator.Ask("put 42"), "42");
    ASSERT_EQ(heir.Ask("map test-life 100000"), "ok");
    creator.Kill();

    NamedMapping mapping;
    for (const uint8_t value : {42, 43}) // the second round shows that leaving removed nothing
    {
        ASSERT_TRUE(mapping.Open("test-life", kSize));
        ASSERT_EQ(mapping.View().size(), kSize);
        // Each round adds one to what the last one left, so the heir reads 44 in the end.
        EXPECT_EQ(mapping.View().back()++, value);
        mapping.Close();
        EXPECT_TRUE(mapping.View().empty());
    }
    EXPECT_EQ(heir.Ask("get"), "44");
    heir.Kill();

    // Twice the size would be refused if the old memory still existed.
    ASSERT_TRUE(mapping.Open("test-life", 2 * kSize));
    EXPECT_EQ(std::count(mapping.View().begin(), mapping.View().end(), 0), 2 * kSize);
}

TEST(NamedMapping, RefusesOneThatIsTooSmallAndLeavesItAlone)
{
    NamedMapping holder;
    NamedMapping other;
    ASSERT_TRUE(holder.Open("test-size", kSize));
    holder.View()[0] = 7;

    EXPECT_FALSE(other.Open("test-size", 2 * kSize));
    EXPECT_TRUE(other.View().empty());
    // A smaller size than the existing one is accepted and reaches the same memory.
    ASSERT_TRUE(other.Open("test-size", 1));
    EXPECT_EQ(other.View()[0], 7);
}

TEST(NamedMapping, IsNotHeldByAProgramThatItsHolderStarted)
{
    NamedMapping mapping;
    ASSERT_TRUE(mapping.Open("test-child", kSize));
    mapping.View().back() = 42;
    Peer child;
    // The answer proves that the child started while the mapping was open. Had it inherited a
    // hold, "get" would answer 42 below.
    ASSERT_EQ(child.Ask("unlock"), "ok"); // it runs
    mapping.Close();

    ASSERT_EQ(child.Ask("map test-child 100000"), "ok");
    EXPECT_EQ(child.Ask("get"), "0");
}

TEST(NamedObjects, StayOneObjectWhileProcessesOpenAndCloseThemAtOnce)
{
    std::array<Peer, 3> peers;
    // Waits until all peers run, so that their rounds overlap.
    for (Peer& peer : peers)
        ASSERT_EQ(peer.Ask("unlock"), "ok");
    for (Peer& peer : peers)
        peer.WriteLine("contend test-race 300");
    for (Peer& peer : peers)
    {
        EXPECT_EQ(peer.ReadLine(), "ok");
        EXPECT_EQ(peer.Wait(), 0);
    }
}

} // namespace
} // namespace ravo::test
