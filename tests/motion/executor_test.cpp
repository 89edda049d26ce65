// Starts, stops and the per-cycle checks of single axes.
#include "tests/motion/core_rig.h"

#include "motion/drive_watch.h"
#include "platform/clock.h"
#include "tests/support/allocations.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace ravo::test
{
namespace
{

using namespace std::chrono_literals;

// Takes single axes through starts, stops, limits, lost exchanges and the stop sensor, and checks
// the state, the command and the target that goes to the drive. Reported gives a positive number
// while an axis runs or waits, 0 at rest and a negative reason after a forced stop. With the
// default pattern an axis reaches 100 counts a cycle after 250 cycles and 12,500 counts, and needs
// as much again to stop; many numbers here follow from that. A test that has to keep its own
// statusword or position marks the drive as scripted or calls MotionCycle directly, because Cycle
// would overwrite them.
TEST(AxisParameters, MachineIoPropertiesKeepTheirBitsAndRefuseUnknownIds)
{
    CoreRig rig(2);
    const uint16_t flags[] = {0, 10, 20, 30, 40, 50, 70, 71};
    EXPECT_EQ(*ecmAx_GetMioProp(kNet, 0, 50), 1U);
    for (const uint16_t id : flags)
    {
        // A flag keeps the lowest bit of what it is given: 3 is stored as 1 and 2 as 0. Any
        // overlap between two flags would show in the inner loop below.
        for (const uint16_t other : flags)
            ecmAx_SetMioProp(kNet, 0, other, other == id ? 3 : 2);
        for (const uint16_t other : flags)
            EXPECT_EQ(*ecmAx_GetMioProp(kNet, 0, other), other == id ? 1U : 0U);
    }
    // Three bits are kept, so 13, binary 1101, becomes 5. Property 72 must not pick up the bit
    // that is cut off.
    ecmAx_SetMioProp(kNet, 0, 73, 13);
    EXPECT_EQ(*ecmAx_GetMioProp(kNet, 0, 73), 5U);
    EXPECT_EQ(*ecmAx_GetMioProp(kNet, 0, 72), 0U);
    for (const uint16_t id : {15, 60, 74})
        EXPECT_EQ(ecmAx_GetMioProp(kNet, 0, id).error(), -21010);

    // A negative limit above the positive one is refused, and the limits stay at their defaults.
    EXPECT_EQ(ecmAx_SetSoftLimit(kNet, 0, {1, 2, 1}), -21010);
    // The default is 1e12 rounded to the nearest float.
    EXPECT_EQ(ecmAx_GetSoftLimit(kNet, 0).neg, -999'999'995'904.0);
    EXPECT_EQ(rig.Param(0).SyncAxis, 1);
    EXPECT_EQ(rig.Param(1).SyncAxis, 0);
}

TEST(Move, GoesThroughItsStatesAndReadsItsTargetAsSoonAsItHasStopped)
{
    CoreRig rig(1);
    ecmAx_SetPosScale(kNet, 0, 1000);
    rig.Param(0).Patt = {0, 2, 0, 20, 20, 0.34F, 2};
    // Cutting off the fraction would end the move at 1000, so the target has to be rounded.
    rig.Move(0, 1.001, true); // times 1000 a hair less than 1001

    std::vector<int> states{ecmAx_GetMotionState(kNet, 0)};
    // Notes each change of state once and ends in the first cycle that reports 0. The positions
    // below are read without another cycle, so they must be final by then.
    for (int i = 0; i < 1000 && states.back() != 0; ++i)
    {
        rig.Cycle();
        if (rig.Reported(0) != states.back())
            states.push_back(rig.Reported(0));
    }
    EXPECT_EQ(states, (std::vector{14, 1, 2, 3, 0}));
    EXPECT_EQ(rig.Command(0), 1001);
    EXPECT_EQ(rig.Target(0), 1001);
}

TEST(Move, IsMeasuredFromWhereTheAxisIsAfterAStartThatNeverRan)
{
    CoreRig rig(1);
    rig.Move(0, 50'000);
    // Stopped before any cycle, the first move leaves nothing behind. If its 50,000 counted as
    // travelled, the absolute move would have no way to go.
    EXPECT_FALSE(ecmMot_StopCmd(kNet, 0, false));
    rig.Move(0, 50'000, true);
    rig.Cycle(10);
    EXPECT_EQ(ecmMot_StartJog(kNet, 0, rig.Param(0).Patt, 1), -21060);
    // The axis is moving, yet the answer is not -21060: an empty pattern is refused before the
    // axis is asked whether it is busy.
    EXPECT_EQ(ecmMot_StartMove(kNet, 0, SpdPatt{}, 5, false), -21010);
    EXPECT_EQ(ecmMot_StartMove(kNet, 64, rig.Param(0).Patt, 5, false), -21011);
    EXPECT_EQ(rig.RunToRest(0), 0);
    // None of the refused starts has disturbed the move under way.
    EXPECT_EQ(rig.Target(0), 50'000);
}

TEST(Move, TakesTheWayRoundARingThatItsModeChooses)
{
    const struct
    {
        double from, to;
        uint8_t mode;
        // Mode 1 goes up, mode 0 goes down, mode 2 takes the shorter way and mode 3 the longer. At
        // exactly half a turn mode 2 goes down and mode 3 up. Upwards, whole turns in the target
        // count, so 10 to 720 is 710, while the short way to the same place is -10. The last case
        // starts half a count from 0 and must not add a turn.
        int way;
    } cases[] = {{350, 10, 2, 20},   {350, 10, 3, -340}, {350, 10, 0, -340}, {350, 10, 1, 20},
                 {10, 190, 2, -180}, {10, 190, 3, 180},  {-10, 10, 2, 20},   {730, 10, 1, 0},
                 {0, 360, 1, 360},   {300, -90, 1, 330}, {10, 720, 2, -10},  {10, 720, 1, 710},
                 {0.05, 350, 0, -10}};
    for (const double unit : {10.0, -10.0})
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE(testing::Message()
                         << c.from << " to " << c.to << " mode " << int{c.mode} << " unit " << unit);
            CoreRig rig(1);
            ecmAx_SetPosScale(kNet, 0, unit);
            // Set before the ring is switched on, so that starts outside one turn, such as 730 and
            // -10, are really tried.
            AxisPdo_SetPosition(kNet, 0, c.from);
            rig.Param(0).nRingEnable = 1;
            rig.Param(0).fRingRange = 360;
            rig.Param(0).nRingDirMode = c.mode;
            rig.Move(0, c.to, true);
            EXPECT_EQ(rig.RunToRest(0), 0);
            EXPECT_EQ(rig.Target(0), c.way * unit);
            // The command ends within one turn, so a move to -90 reads as 270. The target keeps
            // the distance really travelled.
            EXPECT_EQ(rig.Command(0), std::fmod(c.to + 360, 360) * unit);
        }
    }
}

TEST(Move, WaitsToComeIntoPositionButNotForEver)
{
    CoreRig rig(1);
    rig.scripted[0] = true;
    rig.Param(0).nMioFlags.waitPosError = true;
    rig.Move(0, 100);
    // The drive is scripted and stays at 0, so the finished move waits in state 5 until the limit
    // of 500 cycles.
    EXPECT_EQ(rig.RunToRest(0, 500), 5);
    rig.SetInput<int32_t>(0, 0x6064, 99);
    // One count short is within the default range, and a single cycle is enough to notice.
    EXPECT_EQ(rig.RunToRest(0, 1), 0);

    rig.Move(0, 100);
    EXPECT_EQ(rig.RunToRest(0, 500), 5);
    platform::SleepFor(4900ms);
    EXPECT_EQ(rig.RunToRest(0, 1), 5);
    // That makes five seconds in all, after which the axis counts as at rest wherever the drive
    // is.
    platform::SleepFor(100ms);
    EXPECT_EQ(rig.RunToRest(0, 1), 0);
}

TEST(QueuedStart, ReadsAsWaitingUntilItHasRunAndLeavesItsError)
{
    CoreRig rig(1);
    // The old reason has to be hidden while the start is queued, or a caller could take it for the
    // result of the new command.
    ecmAx_SetStopReason(kNet, 0, -21052);
    ecmAx_BeginQueuedStart(kNet, 0);
    EXPECT_EQ(rig.Reported(0), 14);
    rig.Cycle(3);
    EXPECT_EQ(rig.Reported(0), 14);
    ecmAx_EndQueuedStart(kNet, 0, -20210);
    EXPECT_EQ(rig.Reported(0), -20210);
}

TEST(Stop, NeverTakesAMoveBeyondItsEnd)
{
    // With an end speed the move has no ramp of its own, and this one needs 12,500 counts to stop.
    for (const double endSpeed : {0.0, 100'000.0})
    {
        // Without a stop the plain move decelerates from about cycle 300 to 550, and the one with
        // an end speed is over at about 425. The steps of 7 put stops before, inside and after
        // these points.
        for (int cycles = 200; cycles < 460; cycles += 7)
        {
            CoreRig rig(1);
            rig.Param(0).Patt.VEnd = endSpeed;
            rig.Move(0, 30'000);
            rig.Cycle(cycles);
            ecmMot_StopCmd(kNet, 0, false);
            // Checked in each cycle and not just at the end, so running past 30,000 and coming
            // back would fail as well.
            for (int32_t before = rig.Target(0); rig.Reported(0) != 0; before = rig.Target(0))
            {
                rig.Cycle();
                ASSERT_GE(rig.Target(0), before);
                ASSERT_LE(rig.Target(0), 30'000);
            }
        }
    }
}

TEST(Limits, StopAnAxisAtOnceOrByDecelerating)
{
    const struct
    {
        const char* name;
        double unit;
        int dir;
        uint32_t switches;
        uint16_t statusword;
        int property;
        int expected;
        bool decelerates;
    } cases[] = {
        {"positive switch", 1, 1, 2, 0x37, -1, -21052, false},
        {"negative switch", 1, -1, 1, 0x37, 0, -21053, true},
        {"negative unit", -1, 1, 1, 0x37, -1, -21053, false},
        {"switch behind", 1, 1, 1, 0x37, -1, -21050, false},
        {"ignored switch", 1, -1, 1, 0x37, 70, -21051, false},
        {"soft limit", 1, 1, 0, 0x37, 10, -21050, true},
        {"fault", 1, 1, 0, 0x0F, 20, -21054, true},
        {"servo off", 1, 1, 0, 0x33, -1, -21057, false},
        {"servo off allowed", 1, 1, 0, 0x33, 40, -21050, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CoreRig rig(1);
        rig.scripted[0] = true;
        ecmAx_SetPosScale(kNet, 0, c.unit);
        ecmAx_SetSoftLimit(kNet, 0, {1, -50'000, 50'000});
        // The -1 becomes 65535, an id that does not exist, so the call is refused and nothing is
        // set.
        ecmAx_SetMioProp(kNet, 0, static_cast<uint16_t>(c.property), 1);
        rig.Jog(0, c.dir);
        rig.Cycle(300);

        // The soft limit itself is the reference in these cases. In the others it is where the
        // axis was when the inputs changed, about 17,500.
        const bool soft = c.expected == -21050 || c.expected == -21051;
        const int32_t from = soft ? 50'000 : std::abs(rig.Target(0));
        rig.SetInput<uint32_t>(0, 0x60FD, c.switches);
        rig.SetInput<uint16_t>(0, 0x6041, c.statusword);
        rig.Cycle(1000);
        EXPECT_EQ(rig.State(0).nStopReason, c.expected);
        // The reason stays in the axis although the motion state is back at 0.
        EXPECT_EQ(ecmAx_GetMotionState(kNet, 0), 0);
        // A stop at once may fall short by one cycle's 100 counts and may not go beyond.
        // Decelerating takes 12,500 counts and up to a cycle or so more.
        EXPECT_NEAR(std::abs(rig.Target(0)) - from, c.decelerates ? 12'600 : -50, c.decelerates ? 200 : 50);
        EXPECT_EQ(rig.Command(0), rig.Target(0));
    }
}

TEST(Limits, HoldForMovesOfOneCycleAndInTheFinalDeceleration)
{
    CoreRig rig(2);
    rig.Param(0).Patt.SpdMode = 0;
    rig.SetInput<uint32_t>(0, 0x60FD, 2);
    // 20 counts are less than one cycle at work speed, so the switch has to be checked before the
    // first target goes out.
    rig.Move(0, 20);
    EXPECT_EQ(rig.RunToRest(0), -21052);
    EXPECT_EQ(rig.Target(0), 0);

    ecmAx_SetMioProp(kNet, 1, 0, 1);
    rig.Move(1, 30'000);
    // Deceleration begins at cycle 300, so this is in the middle of it.
    rig.Cycle(400);
    ASSERT_EQ(rig.Reported(1), 3);
    rig.SetInput<uint32_t>(1, 0x60FD, 2);
    // The axis is to slow down at a limit and is doing so already. It keeps its ramp and ends
    // where it was going, but with the switch as its reason.
    rig.Cycle(200);
    EXPECT_EQ(rig.Reported(1), -21052);
    EXPECT_NEAR(rig.Target(1), 30'000, 1);
    EXPECT_EQ(ecmAx_GetMotionState(kNet, 1), 0);
}

TEST(Limits, AreNotEnteredWithTheSpeedOfTheMotionBefore)
{
    CoreRig rig(1);
    ecmAx_SetMioProp(kNet, 0, RAVO_MIO_DECEL_ON_LIMIT, 1);
    // The negative switch is on from the start, which does not hinder the jog away from it.
    rig.SetInput<uint32_t>(0, 0x60FD, 0x1);
    rig.Jog(0, 1);
    rig.Cycle(300);
    const int32_t turnedAt = rig.Target(0);

    ecmMot_StopCmd(kNet, 0, true);
    rig.Jog(0, -1);
    rig.Cycle(300);
    EXPECT_EQ(rig.Reported(0), -21053);
    // Ramping down from the earlier 100 counts a cycle would drive the axis into the switch, so it
    // must not move at all.
    EXPECT_EQ(rig.Target(0), turnedAt);
}

TEST(Limits, InTorqueModeGoByTheSignOfTheTorque)
{
    CoreRig rig(1);
    AxisPdo_SetMode(kNet, 0, 10);
    rig.SetInput<uint32_t>(0, 0x60FD, 2);
    AxisPdo_WriteTargetTorque(kNet, 0, -100);
    // The positive switch is on, but a negative torque pushes away from it.
    rig.Cycle();
    EXPECT_EQ(rig.Reported(0), 17);
    AxisPdo_WriteTargetTorque(kNet, 0, 100);
    rig.Cycle();
    EXPECT_EQ(rig.Reported(0), -21052);
    // There is no target to hold in this mode; the axis is stopped by taking the torque away.
    EXPECT_EQ(rig.Output<int16_t>(0, 0x6071), 0);
}

TEST(Limits, HomingIgnoresOnlyTheSwitchItLooksFor)
{
    CoreRig rig(1);
    rig.State(0).nStateFlags.homing = true;
    // The negative switch is the one this homing looks for, so the reason is dropped and the state
    // stays 10. The positive one below is kept and ends the homing.
    ecmAx_SetStopReason(kNet, 0, -21053);
    rig.Cycle();
    EXPECT_EQ(rig.Reported(0), 10);
    EXPECT_EQ(rig.Status<uint16_t>(0, 4) & 0x4000, 0x4000);
    ecmAx_SetStopReason(kNet, 0, -21052);
    EXPECT_EQ(rig.State(0).nStopReason, -21052);
    ecmAx_ClearError(kNet, 0);
    EXPECT_EQ(rig.RunToRest(0, 1), 0);
}

TEST(Interruption, StopsWhatMovesOnItsLastTargetForGood)
{
    const std::function<void(CoreRig&)> interruptions[] = {[](CoreRig&) { MotionCycle(kNet, false); },
                                                           [](CoreRig& rig)
                                                           {
                                                               // Slave 0 carries the state of the whole network. It
                                                               // is out of OP for a single cycle, and that must be
                                                               // enough.
                                                               rig.SetAlState(0, 0x14);
                                                               rig.Cycle();
                                                               rig.SetAlState(0, 8);
                                                           }};
    for (const auto& interrupt : interruptions)
    {
        CoreRig rig(5);
        // Axes 0 and 1 follow the jogging axis 2, while 3 follows 4, which stands still. An
        // interruption should be an error for the first three alone.
        for (const auto& [axis, master] : {std::pair<uint16_t, uint16_t>{0, 1}, {1, 2}, {3, 4}})
        {
            ecmMs_SetSlvEnv(kNet, axis, {master, 2});
            ecmMs_StartSlv(kNet, axis);
        }
        rig.Jog(2);
        rig.Cycle(300);
        const ProcessImage sent = rig.block.outImage;

        interrupt(rig);
        // The exchange is good again for these 50 cycles, and still nothing may resume.
        rig.Cycle(50);
        EXPECT_EQ(rig.block.outImage, sent);
        for (uint32_t axis = 0; axis < 3; ++axis)
        {
            EXPECT_EQ(rig.Reported(axis), -21055) << axis;
            EXPECT_EQ(rig.Status<int32_t>(axis, 16), 0);
        }
        EXPECT_EQ(rig.Reported(3), 13);
        EXPECT_EQ(rig.Reported(4), 0);
    }
}

TEST(Interruption, ADriveCountsAsInOpOnlyWhileTheStackSaysSoToo)
{
    CoreRig rig(1);
    rig.Jog(0);
    rig.Cycle(300);
    ecmMot_StopCmd(kNet, 0, false);
    const int32_t sent = rig.Target(0);
    EXPECT_TRUE(AxisPdo_IsInOp(kNet, 0));
    // The block still says 8, so the two records differ.
    ec_slave_table[1].state = 0x18;
    EXPECT_FALSE(AxisPdo_IsInOp(kNet, 0));
    rig.Cycle();
    EXPECT_EQ(rig.Reported(0), -21055);
    // The axis was slowing down when its drive dropped out. It stays on the last target sent and
    // does not finish the ramp.
    EXPECT_EQ(rig.Target(0), sent);

    // The exchange before OP was short, which says nothing about the next; one in OP does.
    ec_slave_table[1].state = 8;
    MotionCycle(kNet, false);
    EXPECT_TRUE(AxisPdo_IsExchanging(kNet, 0));
    MotionCycle(kNet, false);
    EXPECT_FALSE(AxisPdo_IsExchanging(kNet, 0));
}

TEST(Interruption, ADriveThatDroppedOutIsNotToldToEnableAgain)
{
    const struct
    {
        uint16_t alState;
        uint16_t statusword;
        uint16_t controlword;
        int32_t target;
    } cases[] = {
        {8, 0x0231, 0x6, 0},    // lost its main power
        {0x14, 0x0240, 0x6, 0}, // its watchdog ran out
        {1, 0x0237, 0x6, 0},    // restarted, and its inputs are old
        {0, 0x0237, 0xF, 0},    // nothing is known yet
        {4, 0x0237, 0xF, 900},  // stays enabled, and was pushed away
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.alState);
        CoreRig rig(1);
        rig.SetAlState(1, c.alState);
        rig.SetInput<uint16_t>(0, 0x6041, c.statusword);
        rig.SetInput<int32_t>(0, 0x6064, 900);
        // The core's part runs alone, because in Cycle the drive would answer and replace the
        // inputs set above.
        MotionCycle(kNet, c.alState == 8);

        EXPECT_EQ(rig.Output<uint16_t>(0, 0x6040), c.controlword);
        EXPECT_EQ(rig.Target(0), c.target);
    }
}

TEST(Interruption, ADriveThatIsSlowToEnableFindsItsTargetWhereItsShaftIs)
{
    CoreRig rig(CoreRig::Drives(1));
    rig.scripted[0] = true;
    rig.SetInput<uint16_t>(0, 0x6041, CoreRig::kDisabled);
    rig.ServoOn(0);
    rig.SetInput<int32_t>(0, 0x6064, 900);
    rig.Cycle();
    EXPECT_EQ(rig.Output<uint16_t>(0, 0x6040), 0xF);
    // As long as the drive is not enabled its target follows the shaft, so it does not jump back
    // when it comes on.
    EXPECT_EQ(rig.Target(0), 900);

    // A dry run, with a drive that has no power, goes where it is told.
    ecmAx_SetMioProp(kNet, 0, RAVO_MIO_IGNORE_SERVO_OFF, 1);
    rig.Move(0, 5000, true);
    EXPECT_EQ(rig.RunToRest(0), 0);
    EXPECT_EQ(rig.Command(0), 5000);
}

TEST(Executor, NeitherAllocatesNorFreesWithAllAxesMovingAndStopping)
{
    CoreRig rig(64);
    // Each four axes are a move, its follower at ratio 2, a jog that decelerates at a soft limit
    // and a jog that goes on until the short exchange.
    for (uint32_t axis = 0; axis < 64; axis += 4)
    {
        rig.Move(axis, 30'000);
        ecmMs_SetSlvEnv(kNet, axis + 1, {static_cast<uint16_t>(axis), 2});
        ecmMs_StartSlv(kNet, axis + 1);
        ecmAx_SetSoftLimit(kNet, axis + 2, {1, 0, 20'000});
        ecmAx_SetMioProp(kNet, axis + 2, 10, 1);
        rig.Jog(axis + 2);
        rig.Jog(axis + 3);
    }

    const size_t before = ThreadAllocations();
    // Enough for the move, about 550 cycles, and for the limit, met at about 325 with 250 more to
    // stop.
    rig.Cycle(700);
    MotionCycle(kNet, false);
    EXPECT_EQ(ThreadAllocations(), before);

    EXPECT_EQ(rig.Target(61), 60'000);
    EXPECT_EQ(rig.Reported(62), -21050);
    EXPECT_EQ(rig.Reported(63), -21055);
    for (const uint32_t axis : {60, 62, 63})
    {
        // The finished jobs still have their sections and are just marked, since freeing them here
        // would count against the cycle.
        EXPECT_TRUE(rig.State(axis).pActiveMot->Sects.bFreePending);
        EXPECT_NE(ProfSectList_Head(rig.State(axis).pActiveMot->Sects), nullptr);
    }
}

// ---- Stop sensor

constexpr uint16_t kSensorByte = 100;

// Byte 100 lies behind the inputs that a single drive maps, so the sensor does not share a byte
// with them. Bit 5 is 0x20.
void UseSensor(bool positionStop)
{
    CoreRig::Param(0).nSensCfg = {
        .enabled = true, .positionStop = positionStop, .inputByte = kSensorByte, .inputBit = 5};
}

TEST(StopSensor, DeceleratesOnARisingEdgeAfterItsFilterTime)
{
    CoreRig rig(1);
    UseSensor(false);
    rig.Param(0).nSensFilterMs = 5;
    rig.block.inImage[kSensorByte] = 0x20; // on already: no edge
    rig.Jog(0);
    rig.Cycle(300);
    // All bits but the sensor's, so looking at the wrong bit would not see it go off.
    rig.block.inImage[kSensorByte] = 0xDF;
    rig.Cycle(10);
    rig.block.inImage[kSensorByte] = 0x20;
    rig.Cycle();
    // The signal lasts one cycle, shorter than the filter time, and still counts. The time delays
    // the stop and does not ask for a steady signal.
    rig.block.inImage[kSensorByte] = 0;
    rig.Cycle(4);
    ASSERT_EQ(rig.Reported(0), 2);

    const int32_t from = rig.Target(0);
    // The edge came in one cycle and four more have passed, so this is the fifth after it, and the
    // deceleration begins.
    rig.Cycle();
    EXPECT_EQ(rig.Reported(0), 3);
    EXPECT_EQ(rig.RunToRest(0), 0);
    EXPECT_NEAR(rig.Target(0) - from, 12'500, 100);
}

TEST(StopSensor, EndsAJogAtItsDistanceBehindTheEdge)
{
    for (const int dir : {1, -1})
    {
        for (const int cycles : {100, 400}) // still accelerating, and at work speed
        {
            // 3000 counts are less than the 12,500 that the normal ramp needs from work speed, and
            // the end still has to be exact.
            for (const int offset : {40'000, 3000})
            {
                CoreRig rig(1);
                UseSensor(true);
                rig.Param(0).fSensOffset = offset;
                rig.Jog(0, dir);
                rig.Cycle(cycles);
                const int32_t edge = rig.Target(0);
                rig.block.inImage[kSensorByte] = 0x20;
                EXPECT_EQ(rig.RunToRest(0, 2000), 0);
                EXPECT_EQ(rig.Target(0), edge + dir * offset) << cycles;
            }
        }
    }
}

TEST(StopSensor, TakesTheProbesPositionAcrossAWrapAndNeverJumpsBack)
{
    for (const int32_t offset : {30'000, 0})
    {
        SlavePlan slave{.alias = 1};
        slave.inputs.insert(slave.inputs.end(), {{0x60B9, 16}, {0x60BA, 32}});
        CoreRig rig({slave});
        // The jog covers about 27,500 counts, so the drive's count wraps early on and is negative
        // when the probe reports.
        rig.SetInput<int32_t>(0, 0x6064, INT32_MAX - 1000);
        rig.ServoOn(0);
        rig.Param(0).nSensCfg = {.enabled = true, .positionStop = true, .source = SensorSource::TouchProbe};
        rig.Param(0).fSensOffset = offset;
        rig.Jog(0);
        rig.Cycle(400);
        const int32_t now = rig.Target(0);
        ASSERT_LT(now, 0);
        rig.SetInput<uint16_t>(0, 0x60B9, 0x4);
        // The probe caught the position 500 counts before the present target, and the distance is
        // measured from there.
        rig.SetInput<int32_t>(0, 0x60BA, now - 500);

        EXPECT_EQ(rig.RunToRest(0, 2000), 0);
        // With an offset of 0 the end lies behind the axis. It then stops after one more cycle of
        // 100 counts and does not go back.
        EXPECT_EQ(rig.Target(0), offset != 0 ? now - 500 + offset : now + 100);
    }
}

} // namespace
} // namespace ravo::test
