/*
 * Runs moves, jogs, gearing and synchronised starts on simulated drives and checks where counters
 * and motors end up. A test starts the drives, calls the motion functions and lets virtual time
 * pass through Cycles, Reaches or a blocking call. It then compares the planned position from
 * CommandOf with the way the motor has gone from Travel, which differ by the shaft's starting
 * position until a test sets the counter. The default work speed of 100'000 counts a second is 100
 * a cycle of 1 ms, half the fixture's jump limit.
 */
#include "tests/axes/axes_fixture.h"

#include <array>
#include <cmath>

namespace ravo::test
{
namespace
{

RUN_IN_BOTH_MODES(Moves);

// The shaft starts at 1000, so standing at -3000 means a travel of -4000. The later patterns start
// from -3000 and come back to it, which leaves the total the same.
TEST_P(Moves, EndExactlyOnTheirTargetWithEveryPattern)
{
    StartEnabled({1000});
    for (const uint32_t mode : {RAVO_SPEED_CONSTANT, RAVO_SPEED_TRAPEZOID, RAVO_SPEED_S_CURVE})
    {
        ecmSxCfg_SetSpeedPatt(kNet, 0, mode, 0, 0, 100'000, 2e6, 1e6, &err);
        for (const int32_t distance : {25'000, -7, 0, 1})
        {
            const int32_t from = CommandOf(0);
            EXPECT_CALL_GIVES(ecmSxMot_Move(kNet, 0, distance, &err), 1, 0);
            EXPECT_EQ(CommandOf(0), from + distance);
        }
        EXPECT_CALL_GIVES(ecmSxMot_MoveTo(kNet, 0, -3000, &err), 1, 0);
        EXPECT_EQ(CommandOf(0), -3000);
        EXPECT_EQ(Travel(0), -4000);
    }
}

TEST_P(Moves, GoThroughTheirStatesAndRefuseASecondStart)
{
    StartEnabled({0});
    EXPECT_NE(ecmSxMot_MoveToStart(kNet, 0, 60'000, &err), 0U);
    const platform::TimePoint start = VirtualNow();
    std::vector<int32_t> states;
    // The start must leave a moving state behind before it returns, or this loop would end before
    // its first pass with an empty list.
    for (int32_t state = StateOf(0); state != RAVO_STATE_STOP; state = StateOf(0))
    {
        if (states.empty() || states.back() != state)
            states.push_back(state);
        EXPECT_CALL_GIVES(ecmSxMot_MoveStart(kNet, 0, 5, &err), 0, -1020);
        EXPECT_CALL_GIVES(ecmSxMot_VMoveStart(kNet, 0, 1, &err), 0, -1020);
        EXPECT_CALL_GIVES(ecmSxMot_MoveTo(kNet, 0, 5, &err), 0, -1020);
        Cycles(1);
    }
    EXPECT_THAT(states, testing::ElementsAre(14, 1, 2, 3));
    // 60'000 counts at 100'000 a second take 600 ms. The two ramps of 250 ms run at half speed on
    // average and so add the time of one.
    EXPECT_NEAR((VirtualNow() - start) / 1ms, 600 + 250, 10);
    EXPECT_EQ(Travel(0), 60'000);
}

// 40'000 times 0.25 is 10'000 a second, or 10 counts a cycle. Had the pattern set after the start
// been used, the step would be 100.
TEST_P(Moves, RunWithThePatternAndRatioOfTheirCall)
{
    StartEnabled({0});
    ecmSxCfg_SetSpeedPatt(kNet, 0, RAVO_SPEED_CONSTANT, 0, 0, 40'000, 0, 0, &err);
    ecmSxCfg_SetSpeedRatio(kNet, 0, 0.25, &err);
    ecmSxMot_MoveStart(kNet, 0, 1000, &err);
    ecmSxCfg_SetSpeedPatt(kNet, 0, RAVO_SPEED_CONSTANT, 0, 0, 400'000, 0, 0, &err);
    ASSERT_TRUE(Reaches(0, RAVO_STATE_STOP));
    EXPECT_EQ(Travel(0), 1000);
    EXPECT_EQ(Drive(0).LargestStep(), 10U);
}

// The setter takes these finite values, and the refusal comes when a motion is started. The six
// patterns have, in turn, a zero and a negative work speed, then a negative start speed, end
// speed, acceleration and deceleration.
TEST_P(Moves, AreRefusedWithAPatternThatCannotBeRun)
{
    StartEnabled({0});
    using Pattern = std::array<double, 5>;
    for (const Pattern& p : {Pattern{0, 0, 0, 1, 1}, Pattern{0, 0, -9, 1, 1}, Pattern{-1, 0, 9, 1, 1},
                             Pattern{0, -1, 9, 1, 1}, Pattern{0, 0, 9, -1, 1}, Pattern{0, 0, 9, 1, -1}})
    {
        ASSERT_NE(ecmSxCfg_SetSpeedPatt(kNet, 0, RAVO_SPEED_TRAPEZOID, p[0], p[1], p[2], p[3], p[4], &err),
                  0U);
        EXPECT_CALL_GIVES(ecmSxMot_Move(kNet, 0, 5000, &err), 0, -21010);
        EXPECT_CALL_GIVES(ecmSxMot_MoveToStart(kNet, 0, 5000, &err), 0, -21010);
        EXPECT_CALL_GIVES(ecmSxMot_VMoveStart(kNet, 0, 1, &err), 0, -21010);
        EXPECT_EQ(StateOf(0), RAVO_STATE_STOP);
    }
    EXPECT_EQ(Travel(0), 0);
}

TEST_P(Moves, AJogRunsUntilEitherStop)
{
    StartEnabled({0});
    JogAtWorkSpeed(0, 1);
    EXPECT_EQ(Drive(0).Velocity(), 100'000);
    int32_t from = CommandOf(0);
    // The 1 makes the call wait for the standstill, which the next check relies on. The tolerance
    // of 200 is two cycles at work speed, for the time between reading the counter and the start
    // of the ramp.
    EXPECT_NE(ecmSxMot_Stop(kNet, 0, RAVO_STOP_DECELERATE, 1, &err), 0U);
    EXPECT_EQ(StateOf(0), RAVO_STATE_STOP);
    EXPECT_NEAR(CommandOf(0) - from, 12'500, 200); // v squared over twice the rate
    EXPECT_EQ(Travel(0), CommandOf(0));

    JogAtWorkSpeed(0, 0);
    EXPECT_EQ(Drive(0).Velocity(), -100'000);
    from = CommandOf(0);
    EXPECT_NE(ecmSxMot_Stop(kNet, 0, RAVO_STOP_IMMEDIATE, 0, &err), 0U);
    EXPECT_EQ(Travel(0), from);
    EXPECT_CALL_GIVES(ecmSxMot_Move(kNet, 0, 300, &err), 1, 0);
    EXPECT_EQ(Travel(0), from + 300);
}

// Modes 2 and 3 go opposite ways between the same ends: 350 to 10 is 20 forward in one and 340
// back in the other. At exactly half a turn, 10 to 190, mode 2 goes back and mode 3 forward.
TEST_P(Moves, TakeTheWayRoundARingThatTheModeNames)
{
    struct Case
    {
        int32_t mode, from, to, way;
    };
    StartEnabled({77});
    ecmSxCfg_SetUnitDist(kNet, 0, 10, &err);
    ecmSxCfg_SetSpeedPatt(kNet, 0, RAVO_SPEED_TRAPEZOID, 0, 0, 10'000, 1e6, 1e6, &err);
    ecmSxCfg_Ring_SetPosRange(kNet, 0, 360, &err);
    ecmSxCfg_Ring_SetEnable(kNet, 0, 1, &err);
    for (const Case& test :
         {Case{0, 350, 10, -340}, Case{1, 350, 10, 20}, Case{2, 350, 10, 20}, Case{3, 350, 10, -340},
          Case{2, 10, 190, -180}, Case{3, 10, 190, 180}, Case{1, 90, 90, 0}})
    {
        ecmSxCfg_Ring_SetDirMode(kNet, 0, test.mode, &err);
        ecmSxSt_SetPosition(kNet, 0, test.from, &err);
        const int64_t travel = Travel(0);
        EXPECT_CALL_GIVES(ecmSxMot_MoveTo(kNet, 0, test.to, &err), 1, 0);
        EXPECT_EQ(Travel(0) - travel, test.way * 10) << test.mode;
        EXPECT_EQ(ecmSxSt_GetPosition(kNet, 0, RAVO_COUNTER_ACTUAL, &err), test.to);
    }
    // From 90 this leads to -910, which reads as 170 once three turns of 360 are added.
    EXPECT_CALL_GIVES(ecmSxMot_Move(kNet, 0, -1000, &err), 1, 0);
    EXPECT_EQ(ecmSxSt_GetPosition(kNet, 0, RAVO_COUNTER_COMMAND, &err), 170);
}

TEST_P(Moves, CrossTheWrapOfTheDrivesCounter)
{
    StartEnabled({INT32_MAX - 5000});
    EXPECT_CALL_GIVES(ecmSxMot_Move(kNet, 0, 20'000, &err), 1, 0);
    EXPECT_EQ(Travel(0), 20'000);
    // The target lies 15'000 beyond INT32_MAX. The first of these counts lands on INT32_MIN, which
    // leaves 14'999.
    EXPECT_EQ(ActualOf(0), INT32_MIN + 14'999);

    // Beyond the wrap nothing that touches the position may lose the turns counted.
    ecmSxCtl_SetSvon(kNet, 0, 0, &err);
    Cycles(5);
    ServoOn(0);
    ecmSxCfg_SetUnitDist(kNet, 0, 2, &err);
    ecmSxCfg_SetUnitDist(kNet, 0, 1, &err);
    // The way back is 21'000 counts across the wrap. With the turn lost, the target would seem
    // more than four thousand million counts away in the other direction.
    EXPECT_CALL_GIVES(ecmSxMot_MoveTo(kNet, 0, INT32_MAX - 6000, &err), 1, 0);
    EXPECT_EQ(Travel(0), -1000);
}

TEST_P(Moves, ANewPositionOrUnitNeverMovesTheDrive)
{
    StartEnabled({123'457});
    // The first count, 123'457, is no multiple of 1000, so a position rounded to whole units would
    // show. The other units bring a fraction and a reversed sign.
    for (const double unit : {1000.0, 0.3, -7.0, 1.0})
    {
        const int64_t travel = Travel(0);
        const int32_t count = CommandOf(0);
        EXPECT_CALL_GIVES(ecmSxCfg_SetUnitDist(kNet, 0, unit, &err), 1, 0);
        EXPECT_EQ(CommandOf(0), count);
        // Speeds are in units too, so this one is scaled to stay at 50 counts a cycle whatever the
        // unit.
        ecmSxCfg_SetSpeedPatt(kNet, 0, RAVO_SPEED_TRAPEZOID, 0, 0, 50'000 / std::abs(unit), 1e7, 1e7, &err);
        EXPECT_CALL_GIVES(ecmSxMot_Move(kNet, 0, 2100 / unit, &err), 1, 0);
        EXPECT_EQ(Travel(0), travel + 2100) << unit;

        ecmSxSt_SetCount(kNet, 0, -4999, &err);
        EXPECT_EQ(CommandOf(0), -4999);
        EXPECT_EQ(ActualOf(0), -4999);
        EXPECT_CALL_GIVES(ecmSxMot_MoveTo(kNet, 0, 0, &err), 1, 0);
        EXPECT_EQ(Travel(0), travel + 2100 + 4999) << unit;
    }

    const int64_t travel = Travel(0);
    ecmSxMot_MoveToStart(kNet, 0, 9000, &err);
    Cycles(60);
    EXPECT_CALL_GIVES(ecmSxCfg_SetUnitDist(kNet, 0, 2, &err), 0, -21060);
    EXPECT_CALL_GIVES(ecmSxCfg_SetUnitSpeed(kNet, 0, 2, &err), 0, -21060);
    // The unit already in force is accepted even in motion, as it changes nothing.
    EXPECT_CALL_GIVES(ecmSxCfg_SetUnitDist(kNet, 0, 1, &err), 1, 0);
    // A new count in mid-move renames the position, but the running move still goes its 9000
    // counts.
    EXPECT_NE(ecmSxSt_SetCount(kNet, 0, 1'000'000, &err), 0U);
    ASSERT_TRUE(Reaches(0, RAVO_STATE_STOP));
    EXPECT_EQ(Travel(0), travel + 9000);
}

// Allowed to run without its drive, the axis must still keep its units and pattern until the move is over.
TEST_P(Moves, AUnitChangeIsRefusedWhileTheAxisMovesWithoutItsDrive)
{
    StartDrives({0});
    ecmSxCfg_SetMioProp(kNet, 0, RAVO_MIO_IGNORE_SERVO_OFF, 1, &err);
    ASSERT_NE(ecmSxMot_MoveStart(kNet, 0, 10'000, &err), 0U);
    Cycles(30);
    ASSERT_FALSE(Drive(0).IsEnabled());
    // Greater rather than unequal, since an axis in alarm has a negative state.
    ASSERT_GT(StateOf(0), RAVO_STATE_STOP);

    const double unitDist = ecmSxCfg_GetUnitDist(kNet, 0, &err);
    const double unitSpeed = ecmSxCfg_GetUnitSpeed(kNet, 0, &err);
    EXPECT_CALL_GIVES(ecmSxCfg_SetUnitDist(kNet, 0, 6, &err), 0, -21060);
    EXPECT_CALL_GIVES(ecmSxCfg_SetUnitSpeed(kNet, 0, 6, &err), 0, -21060);
    EXPECT_EQ(ecmSxCfg_GetUnitDist(kNet, 0, &err), unitDist);
    EXPECT_EQ(ecmSxCfg_GetUnitSpeed(kNet, 0, &err), unitSpeed);

    int32_t largestStep = 0;
    // With the drive disabled, the targets sent to it are compared cycle by cycle in place of the
    // motor's way.
    for (int32_t target = Drive(0).Target(); StateOf(0) != RAVO_STATE_STOP;)
    {
        Cycles(1);
        largestStep = std::max(largestStep, std::abs(Drive(0).Target() - target));
        target = Drive(0).Target();
    }
    EXPECT_EQ(CommandOf(0), 10'000);
    EXPECT_EQ(ecmSxSt_GetPosition(kNet, 0, RAVO_COUNTER_COMMAND, &err), 10'000);
    EXPECT_LE(largestStep, 100); // the default work speed
}

TEST_P(Moves, WaitForTheAxisToComeIntoPosition)
{
    StartEnabled({0});
    ecmSxCfg_SetMastInp(kNet, 0, 1, 10, &err);
    // An error of 50 is outside the window of 10 and holds the move for as long as it lasts. An
    // error of exactly 10 is inside.
    Drive(0).SetFollowingError(50);
    BackgroundMove move(0, 1000);
    ASSERT_TRUE(Reaches(0, RAVO_STATE_WAIT_INP));
    Cycles(500);
    EXPECT_EQ(StateOf(0), RAVO_STATE_WAIT_INP);

    Drive(0).SetFollowingError(10);
    const platform::TimePoint since = VirtualNow();
    EXPECT_EQ(move.Error(), 0);
    EXPECT_LT(VirtualNow() - since, 5ms);
}

// Axis 1 follows axis 2, and axis 0 follows axis 1, so 8000 becomes -12'000 and then -3000. The
// shafts start at unrelated positions, which shows that gearing passes on distances and does not
// pull an axis to its master's position.
TEST_P(Moves, FollowersAreGearedToTheirMaster)
{
    StartEnabled({-500, 90'000, 0});
    EXPECT_CALL_GIVES(ecmMsCfg_SetSlvEnv(kNet, 1, 2, -1.5, &err), 1, 0);
    EXPECT_CALL_GIVES(ecmMsCfg_SetSlvEnv(kNet, 0, 1, 0.25, &err), 1, 0);
    for (const uint32_t axis : {0, 1})
    {
        EXPECT_CALL_GIVES(ecmMsCtl_StartSlv(kNet, axis, &err), 1, 0);
        EXPECT_CALL_GIVES(ecmMsSt_IsSlvStarted(kNet, axis, &err), 1, 0);
    }
    EXPECT_CALL_GIVES(ecmSxMot_MoveStart(kNet, 1, 10, &err), 0, -1020);
    EXPECT_NE(ecmSxMot_Stop(kNet, 1, RAVO_STOP_DECELERATE, 1, &err), 0U);

    EXPECT_CALL_GIVES(ecmSxMot_Move(kNet, 2, 8000, &err), 1, 0);
    EXPECT_EQ(Travel(1), -12'000);
    EXPECT_EQ(Travel(0), -3000);

    EXPECT_CALL_GIVES(ecmMsCtl_StopSlv(kNet, 1, &err), 1, 0);
    EXPECT_CALL_GIVES(ecmMsSt_IsSlvStarted(kNet, 1, &err), 0, 0);
    ecmSxMot_Move(kNet, 2, 1000, &err);
    ecmSxMot_MoveStart(kNet, 1, 400, &err);
    // Axis 1 is in a move of its own and cannot be coupled. Axis 0 is still geared to it and takes
    // a quarter of the 400, which brings it from -3000 to -2900.
    EXPECT_CALL_GIVES(ecmMsCtl_StartSlv(kNet, 1, &err), 0, -21060);
    ASSERT_TRUE(Reaches(1, RAVO_STATE_STOP));
    EXPECT_EQ(Travel(1), -11'600);
    EXPECT_EQ(Travel(0), -2900);
}

// Axis 0 needs 12'500 counts for each ramp, so in a move of 40'000 its deceleration begins at
// 27'500. The tolerance of 400 is four cycles at work speed.
TEST_P(Moves, ASynchronisedMoveStartsWhenTheOtherAxisGetsThere)
{
    struct Case
    {
        uint32_t type;
        int32_t otherAt; // how far the other axis has gone by then
    };
    StartEnabled({0, 0});
    for (const Case& test : {Case{RAVO_SYNC_MOVING, 0}, Case{RAVO_SYNC_ACCEL_BEGINS, 0},
                             Case{RAVO_SYNC_ACCEL_ENDS, 12'500}, Case{RAVO_SYNC_POSITION, 20'000},
                             Case{RAVO_SYNC_DECEL_BEGINS, 27'500}, Case{RAVO_SYNC_DECEL_ENDS, 40'000}})
    {
        // Back to zero, so that axis 0 rises through 20'000 again in each round.
        ecmSxSt_SetCount(kNet, 0, 0, &err);
        ecmSxCfg_SetSyncOtherEnv(kNet, 1, 0, test.type, RAVO_SYNC_POS_RISING, 20'000, &err);
        ecmSxCfg_SetSyncOtherEnable(kNet, 1, 1, 1, &err);
        BackgroundMove move(1, 1000);
        Cycles(30);
        EXPECT_EQ(StateOf(1), RAVO_STATE_WAITING);

        ecmSxMot_MoveStart(kNet, 0, 40'000, &err);
        ASSERT_TRUE(Reaches(1, RAVO_STATE_ACCEL)) << test.type;
        EXPECT_NEAR(CommandOf(0), test.otherAt, 400) << test.type;
        EXPECT_EQ(move.Error(), 0);
        ASSERT_TRUE(Reaches(0, RAVO_STATE_STOP));

        // Enabled with 1 as its last argument, the switch is off again after the move, so each
        // round has to set it anew.
        uint8_t enabled = 1;
        ecmSxCfg_GetSyncOtherEnable(kNet, 1, &enabled, nullptr, &err);
        EXPECT_EQ(enabled, 0);
    }
    EXPECT_EQ(Travel(1), 6000);
}

TEST_P(Moves, TheDecelerationOfAStopAlsoReleasesASynchronisedMove)
{
    StartEnabled({0, 0});
    ecmSxCfg_SetSyncOtherEnv(kNet, 1, 0, RAVO_SYNC_DECEL_BEGINS, 0, 0, &err);
    ecmSxCfg_SetSyncOtherEnable(kNet, 1, 1, 0, &err);
    ecmSxMot_MoveStart(kNet, 1, 1000, &err);
    // A jog has no end of its own, so the deceleration that axis 1 waits for can come only from
    // the stop.
    JogAtWorkSpeed(0, 1);
    ecmSxMot_Stop(kNet, 0, RAVO_STOP_DECELERATE, 1, &err);
    EXPECT_EQ(Travel(1), 1000);
}

TEST_P(Moves, ASyncWaitThatIsOverDoesNotHoldTheNextJog)
{
    StartEnabled({0, 0});
    ecmSxCfg_SetSyncOtherEnable(kNet, 0, 1, 0, &err);
    ecmSxMot_MoveStart(kNet, 0, 1000, &err);
    Cycles(10);
    EXPECT_NE(ecmSxMot_Stop(kNet, 0, RAVO_STOP_DECELERATE, 1, &err), 0U);
    Cycles(10);
    ecmSxCfg_SetSyncOtherEnable(kNet, 0, 0, 0, &err);
    // The stop ended the move while it was still waiting, so none of its 1000 counts may be made
    // up later.
    EXPECT_EQ(Travel(0), 0);
    JogAtWorkSpeed(0, 1);
    EXPECT_FALSE(StandsStill(0));
}

TEST_P(Moves, SixtyFourAxesMoveAtOnce)
{
    std::vector<sim::Device> devices;
    for (int32_t axis = 0; axis < 64; ++axis)
        devices.push_back(sim::ServoDrive(axis + 1, {axis * 1'000'000, kJumpLimit}));
    StartWith(devices);

    // Each drive enables on its own time, so the last command to end need not be the last one sent.
    std::vector<uint32_t> servoOns;
    for (uint32_t axis = 0; axis < 64; ++axis)
        servoOns.push_back(ecmSxCtl_SetSvon(kNet, axis, 1, &err));
    for (const uint32_t index : servoOns)
        ASSERT_TRUE(Completes(index));
    const auto distance = [](int32_t axis) { return (axis % 2 == 0 ? 1 : -1) * (500 + 20 * axis); };
    for (uint32_t axis = 0; axis < 64; ++axis)
        ASSERT_NE(ecmSxMot_MoveStart(kNet, axis, distance(axis), &err), 0U);
    Cycles(25);
    for (uint32_t axis = 0; axis < 64; ++axis)
        EXPECT_EQ(StateOf(axis), RAVO_STATE_ACCEL) << axis;

    // Axis 63 starts last and has the longest way, 500 + 20 * 63 = 1760 counts, so the others are
    // done when it stops.
    ASSERT_TRUE(Reaches(63, RAVO_STATE_STOP));
    // The same wait as in Travel, made once for the 64 axes.
    Cycles(4);
    for (uint32_t axis = 0; axis < 64; ++axis)
    {
        EXPECT_EQ(Drive(axis).Travel(), distance(axis));
        EXPECT_EQ(ActualOf(axis), static_cast<int32_t>(axis) * 1'000'000 + distance(axis));
    }
}

} // namespace
} // namespace ravo::test
