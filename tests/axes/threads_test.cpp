// Several threads on the same axes, taking turns at random at every lock.
#include "tests/axes/axes_fixture.h"

#include <array>
#include <atomic>

namespace ravo::test
{
namespace
{

// The parameter is a seed with two uses: it drives the shuffling of the threads, and its parity
// picks the mode. Seeds 1 to 6 thus give three orders in each mode, as the end of testing::Range
// is left out.
class AxisThreads : public AxesTest, public testing::WithParamInterface<uint32_t>
{
protected:
    static constexpr uint32_t kThreads = 4;

    uint16_t Mode() const override { return GetParam() % 2 == 0 ? kDefaultMode : kMirrorOff; }

    // Short moves, so that there are many beginnings and ends.
    void StartBrisk(uint32_t axes)
    {
        // The round brackets matter: they make one zero for each axis, while braces would make a
        // single element holding the number of axes.
        StartEnabled(std::vector<int32_t>(axes));
        for (uint32_t axis = 0; axis < axes; ++axis)
        {
            ecmSxCfg_SetSpeedPatt(kNet, axis, RAVO_SPEED_TRAPEZOID, 0, 0, 100'000, 5e7, 5e7, &err);
            ecmSxCfg_SetMinAccDecTime(kNet, axis, 0, 0, 0, &err);
        }
        // Comes after the setup, so that only the calls under test run in shuffled order.
        ShuffleThreads(GetParam());
    }

    // Returns only when the threads have ended, which the end of the array's scope has to see to.
    // The threads use body by reference, and the callers check the axes right afterwards, so both
    // depend on it.
    static void InThreads(const std::function<void(uint32_t thread)>& body)
    {
        std::array<platform::Thread, kThreads> threads;
        for (uint32_t i = 0; i < kThreads; ++i)
            threads[i].Start("caller", [&body, i] { body(i); });
    }
};

INSTANTIATE_TEST_SUITE_P(Seed, AxisThreads, testing::Range(1U, 7U));

TEST_P(AxisThreads, AStopRightAfterAStartNeverLeavesTheAxisRunning)
{
    StartBrisk(3);
    InThreads(
        [](uint32_t thread)
        {
            // With four threads on three axes, threads 0 and 3 share axis 0, while threads 1 and 2
            // have an axis to themselves.
            const uint32_t axis = thread % 3;
            for (int round = 0; round < 40; ++round)
            {
                if (round % 3 == 0)
                    ecmSxMot_MoveStart(kNet, axis, -1e6, nullptr);
                else
                    ecmSxMot_VMoveStart(kNet, axis, 1, nullptr);
                // Pauses of 0, 450, 900 and 1350 microseconds let the stop meet the start at
                // different stages. Since the kind of start repeats every 3 rounds and the pause
                // every 4, each start meets each pause within 12 rounds.
                platform::SleepFor(round % 4 * 450us);
                EXPECT_NE(ecmSxMot_Stop(kNet, axis, round % 2, 1, nullptr), 0U);
                // On the shared axis the other thread may start a new move between the stop and
                // the checks, so these hold only for an axis with one caller. Axis 0 is checked
                // after all threads have ended.
                if (axis == 0) // which two threads share
                    continue;
                const int32_t stoppedAt = CommandOf(axis);
                // A start that survived the stop would move the command within these cycles.
                Cycles(3);
                EXPECT_EQ(StateOf(axis), RAVO_STATE_STOP);
                EXPECT_EQ(CommandOf(axis), stoppedAt);
            }
        });
    for (uint32_t axis = 0; axis < 3; ++axis)
        EXPECT_TRUE(StandsStill(axis));
}

TEST_P(AxisThreads, BlockingMovesNeverReturnEarly)
{
    StartBrisk(kThreads);
    InThreads(
        [](uint32_t axis)
        {
            for (int32_t round = 1; round <= 40; ++round)
            {
                // The sign alternates and the amount is never zero in 40 rounds, so every move has
                // some way to go: round 11 gives 407 % 400 = 7, hence -7, and round 12 gives 44.
                const int32_t target = round * 37 % 400 * (round % 2 == 0 ? 1 : -1);
                EXPECT_EQ(ecmSxMot_MoveTo(kNet, axis, target, nullptr), 1);
                EXPECT_EQ(CommandOf(axis), target);
            }
        });
}

TEST_P(AxisThreads, OnOneAxisEveryMoveIsEitherRefusedOrMadeWhole)
{
    StartBrisk(1);
    std::atomic<int32_t> made = 0;
    InThreads(
        [&](uint32_t)
        {
            for (int moves = 0; moves < 10;)
            {
                int32_t error = 0;
                if (ecmSxMot_Move(kNet, 0, 250, &error) == 1)
                {
                    ++moves;
                    // Counts a move only after its call has returned, so the command must have
                    // covered at least that many: 750 when the third one is counted. It may be
                    // further along, as another thread can already be moving.
                    const int32_t atLeast = 250 * ++made;
                    EXPECT_GE(CommandOf(0), atLeast);
                    continue;
                }
                ASSERT_EQ(error, -1020);
                platform::SleepFor(300us);
            }
        });
    EXPECT_EQ(Travel(0), 250 * 10 * kThreads);
}

TEST_P(AxisThreads, AStopReasonReachesItsMoveThoughAnotherThreadClearsItAtOnce)
{
    StartBrisk(1);
    ecmSxCfg_SetSoftLimit(kNet, 0, 1, -500, 500, 0, &err);
    for (int round = 0; round < 10; ++round)
    {
        // The axis stands at one soft limit after each round, so only the other direction is open
        // for the next.
        const bool up = round % 2 == 0;
        BackgroundMove move(0, up ? 5000 : -5000);
        // The stop must come after the reason has appeared on the axis but may come before the
        // waiting move has read it; the move must still return that reason.
        while (StateOf(0) >= 0)
            platform::SleepFor(30us);
        ecmSxMot_Stop(kNet, 0, RAVO_STOP_IMMEDIATE, 0, &err);
        EXPECT_EQ(move.Error(), up ? -21050 : -21051);
    }
}

TEST_P(AxisThreads, CommandsThatMeetAScanFailAndLeaveNothingRunning)
{
    StartBrisk(kThreads);
    InThreads(
        [](uint32_t axis)
        {
            if (axis == 0)
            {
                Cycles(7);
                ecNet_ScanSlaves(kNet, nullptr);
                return;
            }
            int32_t error = 0;
            // Ends only when the scan of thread 0 makes a move fail; which of the two errors comes
            // depends on where the scan catches the call.
            while (ecmSxMot_Move(kNet, axis, 150, &error) == 1)
                continue;
            EXPECT_THAT(error, testing::AnyOf(-21055, -30));
        });
    for (uint32_t axis = 0; axis < kThreads; ++axis)
    {
        ServoOn(axis);
        EXPECT_TRUE(StandsStill(axis));
    }
}

} // namespace
} // namespace ravo::test
