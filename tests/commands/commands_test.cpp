/*
 * Checks what becomes of a command between being queued and being finished: its number, the axes
 * it marks, its timeout, and its withdrawal. Commands go in through the raw send function, the
 * library calls or the queue itself, the motion task runs them in its cycles, and the outcome is
 * read from the index, the error, the axis state or the internal records. Where the moment before
 * the task runs matters, a test holds the motion lock, and gives it up again before it waits for
 * cycles.
 */
#include "motion/axis_call.h"
#include "motion/axis_records.h"
#include "motion/axis_status.h"
#include "motion/command_channel.h"
#include "motion/command_queue.h"
#include "motion/drive_table.h"
#include "motion/motion_cycle.h"
#include "tests/axes/axes_fixture.h"

namespace ravo::test
{
namespace
{

using Commands = AxesTest;

// Gives the index of the queued command, or the error if it was refused. The timeout also covers
// the time spent in the queue, so 0 makes a command expire there.
Result<uint32_t> Send(uint16_t code, sim::Bytes payload, uint16_t timeoutMs = 3000)
{
    return _ecNet_SendCmd(kNet, 0, code, payload, timeoutMs);
}

TEST_F(Commands, AreNumberedFromOneAndNeverZero)
{
    StartDrives({0});
    EXPECT_EQ(Send(150, {0}).value_or(0), 1U);
    EXPECT_EQ(Send(1022, {0}).error(), -20220);
    EXPECT_EQ(Send(352, {1, 0, 0, 0}).error(), -20250);
    EXPECT_EQ(Send(352, {0, 1, 0, 0}).error(), -20250);
    EXPECT_EQ(Send(108, {0, 0, 5, 0}).error(), -20250);

    // Puts the counter just before its 16-bit end. The next index is 65535, and the one after
    // skips 0 to become 1, because 0 is what a failed call returns.
    theApp.ActiveBlock().lastCmdIdx = 65534;
    EXPECT_EQ(ecmSxSt_SetCount(kNet, 0, 0, &err), 65535U);
    EXPECT_EQ(ecmSxSt_SetCount(kNet, 0, 0, &err), 1U);
}

TEST_F(Commands, MarkTheConfiguredAxesThatTheyNameBusy)
{
    struct Case
    {
        uint16_t code;
        sim::Bytes payload;
        // The state after this case and all earlier ones, as the marks add up and some codes clear
        // them. Code 245 names group 3, so axes 2 and 0 (5) join axis 1 (2) left from before: 7.
        // Code 239 then takes those two away, which leaves 2. The order of the cases therefore
        // matters.
        uint32_t busyAfter; // a bit for each axis
    };
    StartDrives({0, 0, 0});
    NetBlock& block = theApp.ActiveBlock();
    // Only the first three entries count: 200 is no configured axis and must be skipped, and the 1
    // lies beyond the count.
    block.axisGroup[3] = {.spare1 = 0, .count = 3, .spare2 = 0, .axisNo = {2, 200, 0, 1}};
    for (const Case& test : {Case{690, {0, 1, 9}, 0}, Case{690, {0, 0, 8}, 0}, Case{690, {0, 0, 9}, 1},
                             Case{300, {1}, 3}, Case{166, {0, 0}, 2}, Case{789, {1}, 0}, Case{201, {0x0E}, 6},
                             Case{203, {0x04}, 2}, Case{230, {32}, 2}, Case{245, {3}, 7}, Case{239, {3}, 2}})
    {
        ASSERT_TRUE(Send(test.code, test.payload));
        uint32_t busy = 0;
        // Looks past the three configured axes, so that a mark on a wrong one shows too: 0x0E
        // names axes 1 to 3, but only 1 and 2 may be marked.
        for (uint32_t axis = 0; axis < 32; ++axis)
            busy |= (block.axis[axis].flags >> 1 & 1) << axis;
        EXPECT_EQ(busy, test.busyAfter) << test.code;
    }
}

TEST_F(Commands, AStartThatTimesOutInTheQueueLeavesItsErrorOnTheAxis)
{
    StartEnabled({0});
    ASSERT_TRUE(Send(160, {0, 0, 0, 0, 1, 0, 0, 0}, 0));
    EXPECT_EQ(StateOf(0), RAVO_STATE_WAITING);
    EXPECT_TRUE(Reaches(0, -20210));
    EXPECT_TRUE(StandsStill(0));
}

// While the test holds the lock, the motion task cannot run the start that waits in the queue.
TEST_F(Commands, AStartTakenBackBeforeItRunsFails)
{
    struct TakeBack
    {
        const char* by;
        std::function<void()> takeBack;
    };
    // The change of mode last, for the axis then moves no more.
    const std::vector<TakeBack> cases{
        {"stop", [] { ecmSxMot_Stop(kNet, 0, RAVO_STOP_IMMEDIATE, 0, nullptr); }},
        {"stop with deceleration", [] { ecmSxMot_Stop(kNet, 0, RAVO_STOP_DECELERATE, 0, nullptr); }},
        {"velocity mode", [] { ecmSxCfg_SetOperMode(kNet, 0, RAVO_OPER_MODE_VELOCITY, nullptr); }},
    };
    StartEnabled({0});
    for (const TakeBack& way : cases)
    {
        SCOPED_TRACE(way.by);
        {
            const std::scoped_lock lock(MotionLock());
            const uint32_t index = ecmSxMot_MoveStart(kNet, 0, 1000, &err);
            ASSERT_NE(index, 0U);
            EXPECT_CALL_GIVES(ecNet_IsCmdIdxCompt(kNet, index, &err), 0, 0);
            way.takeBack();
            // Taken back counts as finished, but with an error, so a caller polling the index
            // neither waits forever nor takes the move for done.
            EXPECT_CALL_GIVES(ecNet_IsCmdIdxCompt(kNet, index, &err), 1, RAVO_ERR_MOVING);
        }
        EXPECT_TRUE(StandsStill(0));
        EXPECT_EQ(Travel(0), 0);
    }
}

TEST_F(Commands, ServoOnIsGivenUpAfterThreeSecondsWithoutHoldingUpOthers)
{
    StartDrives({0, 0});
    {
        // The statusword is now read where the drive sends its error code: it is never ready.
        const std::scoped_lock lock(MotionLock());
        AxisPdoTable[0].abyTxEntry[kTxStatusword] = 0;
    }
    const uint32_t index = ecmSxCtl_SetSvon(kNet, 0, 1, &err);
    // The clock starts before axis 1 is switched on, while the first command is still pending. So
    // the 3000 ms include that servo on, which has to succeed in the meantime.
    const platform::TimePoint start = VirtualNow();
    ServoOn(1);
    ASSERT_TRUE(Completes(index));
    EXPECT_NEAR((VirtualNow() - start) / 1ms, 3000, 3);
    EXPECT_EQ(Drive(0).Controlword(), 0x06);
}

TEST_F(Commands, PostedOnesRunWithoutAnIndexAndMayStayInTheQueue)
{
    StartDrives({0});
    Drive(0).RaiseFault();
    Cycles(3);
    std::unique_lock lock(MotionLock());
    EXPECT_FALSE(ecmCmdQ_PostAlarmReset(kNet, 1));
    EXPECT_TRUE(ecmCmdQ_PostAlarmReset(kNet, 0));
    // A posted command has no number to ask for, so index 0 counts as complete.
    EXPECT_EQ(ecNet_IsCmdIdxCompt(kNet, 0, &err), 1);
    EXPECT_EQ(ecmCmdQ_Enqueue({.nArgLen = 4}, {}), nullptr);
    // The keep flag leaves the entry in the queue after its end, so that its result can still be
    // read through the pointer, here under the lock. It expires after 5 ms, and a kept entry that
    // has ended no longer counts as work.
    const PciCmd* kept = ecmCmdQ_Enqueue({.nFlags = kCmdKeep, .nCode = 150, .nTimeoutMs = 5}, {});
    lock.unlock();

    Cycles(20);
    EXPECT_EQ(StateOf(0), RAVO_STATE_STOP);
    lock.lock();
    EXPECT_EQ(kept->Head.nResult, -20210);
    EXPECT_FALSE(ecmCmdQ_HasWork());
}

TEST_F(Commands, TheTaskReleasesTheSectionsOfAnEndedMove)
{
    StartEnabled({0});
    ecmSxMot_Move(kNet, 0, 1000, &err);
    // The blocking call returns at the end of the move; the sections are given back by the task in
    // the cycles after that.
    Cycles(110);
    const std::scoped_lock lock(MotionLock());
    EXPECT_EQ(ProfSectList_Head(ecmAx_GetActiveMot(kNet, 0)->Sects), nullptr);
}

TEST_F(Commands, ALinkedAxisDropsItsMovesAndUnits)
{
    StartEnabled({0});
    ecmSxCfg_SetUnitSpeed(kNet, 0, 8, &err);
    EXPECT_EQ(_ecmSx_GetAxisLinkIdx(kNet, 0), -1);
    // Bit 0 marks the axis as linked and the bits from 24 up hold the index, here 15. Without the
    // mark the index read as -1.
    AxisRecord(kNet, 0).flags = 15 << 24 | 1;
    EXPECT_EQ(_ecmSx_GetAxisLinkIdx(kNet, 0), 15);

    // A dropped move is no error: the start gives index 0 with error 0, and the blocking call even
    // reports success, though the axis does not travel. The distance unit stays at 1, while the
    // speed unit set before the link is kept.
    EXPECT_CALL_GIVES(ecmSxMot_MoveStart(kNet, 0, 100, &err), 0, 0);
    EXPECT_CALL_GIVES(ecmSxMot_Move(kNet, 0, 100, &err), 1, 0);
    EXPECT_CALL_GIVES(ecmSxCfg_SetUnitDist(kNet, 0, 4, &err), 0, 0);
    EXPECT_EQ(Travel(0), 0);
    EXPECT_EQ(_ecmSxCfg_ReadUnitDist(kNet, 0).value_or(0), 1);
    EXPECT_EQ(_ecmSxCfg_ReadUnitSpeed(kNet, 0).value_or(0), 8);
}

} // namespace
} // namespace ravo::test
