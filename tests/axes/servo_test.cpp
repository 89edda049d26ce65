/*
 * Switches simulated drives on and off, in faults, mode changes and lost connections, and checks
 * that the axis neither jumps nor stays stuck. SetSvon and ResetAlm return a command number at
 * once, or 0 with an error when refused. The outcome is read later with ecNet_IsCmdIdxCompt, which
 * gives 1 for a finished command and its error in the last argument. The tests disturb the drive
 * between these two steps or during a motion, then prove the axis usable with a further servo on
 * or move.
 */
#include "tests/axes/axes_fixture.h"

namespace ravo::test
{
namespace
{

RUN_IN_BOTH_MODES(Servo);

// Servo on must take the shaft's position as the command, even at both ends of the counter's
// range. Any other command would make the drive leap when it is enabled.
TEST_P(Servo, GoesOnWhereverTheShaftRests)
{
    const std::vector<int32_t> positions{0, 123'456, -2'100'000'000, INT32_MAX, INT32_MIN};
    StartEnabled(positions);
    for (uint32_t axis = 0; axis < positions.size(); ++axis)
    {
        EXPECT_EQ(CommandOf(axis), positions[axis]);
        EXPECT_EQ(Travel(axis), 0);
    }

    EXPECT_NE(ecmSxCtl_SetSvon(kNet, 1, 0, &err), 0U);
    Cycles(4);
    EXPECT_FALSE(Drive(1).IsEnabled());
    // The shaft is turned while the servo is off, so the next servo on has to read it afresh. The
    // second ServoOn finds the axis on already and must still complete.
    Drive(1).SetPosition(-900'000);
    Cycles(4);
    ServoOn(1);
    ServoOn(1);
    EXPECT_CALL_GIVES(ecmSxMot_Move(kNet, 1, 1000, &err), 1, 0);
    EXPECT_EQ(Travel(1), 1000);
    EXPECT_EQ(ActualOf(1), -899'000);
}

TEST_P(Servo, GoesOnWhileTheShaftDrifts)
{
    StartDrives({0});
    const uint32_t index = ecmSxCtl_SetSvon(kNet, 0, 1, &err);
    // The shaft moves 30 counts a cycle until the moment of enabling. A command taken once at the
    // start would be stale by then and would pull the motor back.
    while (!Drive(0).IsEnabled())
    {
        Drive(0).SetPosition(Drive(0).Position() + 30);
        Cycles(1);
    }
    EXPECT_TRUE(Completes(index));
    EXPECT_TRUE(StandsStill(0));
    EXPECT_EQ(CommandOf(0), ActualOf(0));
}

TEST_P(Servo, OnFailsWhenTheDriveNeverEnablesOperation)
{
    StartDrives({0});
    Drive(0).WithholdOperation();
    uint32_t index = 0;
    // The property that lets an axis run without its drive must not shorten the wait or turn the
    // failure into a success.
    for (const int32_t withoutDrive : {0, 1})
    {
        ecmSxCfg_SetMioProp(kNet, 0, RAVO_MIO_IGNORE_SERVO_OFF, withoutDrive, &err);
        const platform::TimePoint start = VirtualNow();
        index = ecmSxCtl_SetSvon(kNet, 0, 1, &err);
        ASSERT_NE(index, 0U);
        // After 2000 ms the command is still open, and it gives up at about 3000 ms.
        Cycles(2000);
        EXPECT_CALL_GIVES(ecNet_IsCmdIdxCompt(kNet, index, &err), 0, 0);
        ASSERT_TRUE(Completes(index));
        EXPECT_NEAR((VirtualNow() - start) / 1ms, 3000, 10);
        EXPECT_CALL_GIVES(ecNet_IsCmdIdxCompt(kNet, index, &err), 1, -20210);
        EXPECT_FALSE(HasFlag(0, RAVO_FLAG_SERVO_ON));
    }

    // Given up, it must not enable behind the application's back.
    Drive(0).WithholdOperation(false);
    Cycles(20);
    EXPECT_FALSE(Drive(0).IsEnabled());
    ServoOn(0);
    // Numbers are consecutive, so index + 1 is the command that ServoOn has just sent. Its success
    // must not overwrite the error kept for the older one.
    EXPECT_CALL_GIVES(ecNet_IsCmdIdxCompt(kNet, index + 1, &err), 1, 0);
    EXPECT_CALL_GIVES(ecNet_IsCmdIdxCompt(kNet, index, &err), 1, -20210);
    EXPECT_CALL_GIVES(ecmSxMot_Move(kNet, 0, 500, &err), 1, 0);
    EXPECT_EQ(Travel(0), 500);
}

// The application was told that its servo on was accepted, so one that goes before the drive is enabled has
// failed, with a code that says what took it.
TEST_P(Servo, AnOnTakenBackBeforeTheDriveIsEnabledFails)
{
    struct TakeBack
    {
        const char* by;
        std::function<void()> takeBack;
        int32_t error;
    };
    // In this order, for the network stays up until the last.
    const std::vector<TakeBack> cases{
        {"servo off", [] { ecmSxCtl_SetSvon(kNet, 0, 0, nullptr); }, RAVO_ERR_SERVO_OFF},
        {"rescan", [] { ecNet_ScanSlaves(kNet, nullptr); }, RAVO_ERR_DRIVE_NOT_IN_OP},
        {"unload", [] { ecGn_UnloadDevices(nullptr); }, RAVO_ERR_DRIVE_NOT_IN_OP},
    };
    StartDrives({0});
    Drive(0).WithholdOperation();
    for (const TakeBack& way : cases)
    {
        SCOPED_TRACE(way.by);
        const uint32_t index = ecmSxCtl_SetSvon(kNet, 0, 1, &err);
        ASSERT_NE(index, 0U);
        // Far less than the 3000 ms after which the command would fail by itself.
        Cycles(100);
        EXPECT_CALL_GIVES(ecNet_IsCmdIdxCompt(kNet, index, &err), 0, 0);
        way.takeBack();
        // No cycle passes after the take-back, so the failure must be there when that call
        // returns, even once the devices are unloaded.
        EXPECT_CALL_GIVES(ecNet_IsCmdIdxCompt(kNet, index, &err), 1, way.error);
        EXPECT_FALSE(Drive(0).IsEnabled());
    }
}

// The servo off comes 0 to 35 cycles after the servo on, to meet the steps of enabling one by one.
TEST_P(Servo, OffTakesBackAnOnAtEveryStepAndLeavesTheAxisUsable)
{
    StartDrives({5000});
    for (int cycles = 0; cycles < 36; ++cycles)
    {
        const uint32_t index = ecmSxCtl_SetSvon(kNet, 0, 1, &err);
        Cycles(cycles);
        EXPECT_CALL_GIVES(ecmSxCtl_SetSvon(kNet, 0, 0, &err), index + 1, 0);
        // The error is not compared, for a late servo off finds the servo on already done and an
        // early one finds it open.
        EXPECT_EQ(ecNet_IsCmdIdxCompt(kNet, index, &err), 1);
        // Long enough for a servo on that was not really withdrawn to show itself.
        Cycles(40);
        ASSERT_FALSE(Drive(0).IsEnabled()) << cycles;

        // An axis that still thought itself being switched on would follow the shaft.
        const int32_t command = CommandOf(0);
        Drive(0).SetPosition(command + 1000);
        Cycles(4);
        ASSERT_EQ(CommandOf(0), command) << cycles;
    }
}

TEST_P(Servo, AMoveMayStartTheMomentTheDriveIsEnabled)
{
    StartDrives({5000});
    const uint32_t index = ecmSxCtl_SetSvon(kNet, 0, 1, &err);
    // Looks far more often than once a cycle, so that the move starts as soon as the flag appears
    // and perhaps before the command is reported complete.
    while (!HasFlag(0, RAVO_FLAG_SERVO_ON))
        platform::SleepFor(20us);
    EXPECT_CALL_GIVES(ecmSxMot_Move(kNet, 0, 3000, &err), 1, 0);
    EXPECT_EQ(Travel(0), 3000);
    EXPECT_CALL_GIVES(ecNet_IsCmdIdxCompt(kNet, index, &err), 1, 0);
}

// A follower counts as moving while its master does, so axis 1 is refused as well.
TEST_P(Servo, IsNotSwitchedDuringAMotionUnlessThatIsAllowed)
{
    StartEnabled({0, 0});
    ecmMsCfg_SetSlvEnv(kNet, 1, 0, 1, &err);
    ecmMsCtl_StartSlv(kNet, 1, &err);
    JogAtWorkSpeed(0, 1);
    EXPECT_CALL_GIVES(ecmSxCtl_SetSvon(kNet, 0, 0, &err), 0, -21063);
    EXPECT_CALL_GIVES(ecmSxCtl_SetSvon(kNet, 1, 0, &err), 0, -21063);

    ecmSxCfg_SetMioProp(kNet, 0, RAVO_MIO_IGNORE_SERVO_OFF, 1, &err);
    EXPECT_NE(ecmSxCtl_SetSvon(kNet, 0, 0, &err), 0U);
    // The motor rests while the jog runs on in the plan, which the work speed state below shows.
    EXPECT_TRUE(StandsStill(0));
    EXPECT_EQ(StateOf(0), RAVO_STATE_WORK_SPEED);
}

// The servo on puts the command on the shaft, so a move that ran on without the drive cannot reach its
// target.
TEST_P(Servo, OnDuringAMoveThatItPutsOffItsTargetEndsTheMoveInError)
{
    StartEnabled({0, 0});
    for (const uint32_t axis : {0, 1})
        ecmSxCfg_SetMioProp(kNet, axis, RAVO_MIO_IGNORE_SERVO_OFF, 1, &err);

    BackgroundMove move(0, 30'000);
    Cycles(100);
    EXPECT_NE(ecmSxCtl_SetSvon(kNet, 0, 0, &err), 0U);
    Cycles(50);
    const uint32_t index = ecmSxCtl_SetSvon(kNet, 0, 1, &err);
    // The move takes the blame and the servo on does not: its own command completes without an
    // error.
    EXPECT_EQ(move.Error(), -21063);
    ASSERT_TRUE(Completes(index));
    EXPECT_CALL_GIVES(ecNet_IsCmdIdxCompt(kNet, index, &err), 1, 0);
    EXPECT_TRUE(HasFlag(0, RAVO_FLAG_SERVO_ON));
    EXPECT_TRUE(StandsStill(0));
    EXPECT_EQ(CommandOf(0), ActualOf(0));
    EXPECT_LT(Travel(0), 30'000);

    // Nor can one that starts while the drive is being switched on.
    EXPECT_NE(ecmSxCtl_SetSvon(kNet, 1, 0, &err), 0U);
    Cycles(5);
    ecmSxCtl_SetSvon(kNet, 1, 1, &err);
    EXPECT_EQ(BackgroundMove(1, 30'000).Error(), -21063);
    EXPECT_TRUE(StandsStill(1));

    // A move of its own after the servo on is no error.
    const int32_t from = CommandOf(0);
    EXPECT_CALL_GIVES(ecmSxMot_Move(kNet, 0, 2000, &err), 1, 0);
    EXPECT_TRUE(StandsStill(0));
    EXPECT_EQ(ActualOf(0), from + 2000);
}

TEST_P(Servo, AMoveWithTheServoOffIsAnError)
{
    StartDrives({70'000});
    // Even a single count is refused, and the command must not move either.
    for (const double distance : {5000, 1})
    {
        EXPECT_CALL_GIVES(ecmSxMot_Move(kNet, 0, distance, &err), 0, -21057);
        EXPECT_EQ(CommandOf(0), 70'000);
    }
}

// Axis 1 has no target position (0x607A) and axis 2 no actual position (0x6064), so neither can
// run in position mode. Axis 1 does have a target velocity (0x60FF) and can be switched on in
// velocity mode, while axis 2 is refused that mode too.
TEST_P(Servo, NeedsADriveInOpWithBothPositions)
{
    StartWith({sim::ServoDrive(1), sim::ServoDrive(2, {}, {0x6040, 0x6060, 0x60FF}, {0x6041, 0x6064}),
               sim::ServoDrive(3, {}, {0x6040, 0x607A}, {0x6041})});
    for (const uint32_t axis : {1, 2})
    {
        EXPECT_CALL_GIVES(ecmSxCtl_SetSvon(kNet, axis, 1, &err), 0, -21150);
        EXPECT_CALL_GIVES(ecmSxMot_VMoveStart(kNet, axis, 1, &err), 0, -21150);
        EXPECT_CALL_GIVES(ecmSxMot_MoveTo(kNet, axis, 10, &err), 0, -21150);
        EXPECT_EQ(StateOf(axis), RAVO_STATE_STOP);
    }
    EXPECT_CALL_GIVES(ecmSxCfg_SetOperMode(kNet, 2, RAVO_OPER_MODE_VELOCITY, &err), 0, -21150);
    EXPECT_CALL_GIVES(ecmSxCfg_SetOperMode(kNet, 1, RAVO_OPER_MODE_VELOCITY, &err), 1, 0);
    ServoOn(1);

    ecNet_SetAlState(kNet, 0, RAVO_AL_SAFE_OP, &err);
    EXPECT_CALL_GIVES(ecmSxCtl_SetSvon(kNet, 0, 1, &err), 0, -20280);
    EXPECT_CALL_GIVES(ecmSxCtl_ResetAlm(kNet, 0, &err), 0, -20280);
}

// With the slave of axis 1 gone, axis 0 can still be switched off and reset, but not switched on.
TEST_P(Servo, GoesOffAndIsResetWhileAnotherSlaveIsMissing)
{
    StartEnabled({0, 0});
    segment[2].Unplug();
    Cycles(1000);
    EXPECT_NE(ecmSxCtl_SetSvon(kNet, 0, 0, &err), 0U);
    Cycles(3);
    EXPECT_FALSE(Drive(0).IsEnabled());

    Drive(0).RaiseFault();
    Cycles(3);
    EXPECT_TRUE(Completes(ecmSxCtl_ResetAlm(kNet, 0, &err)));
    EXPECT_FALSE(HasFlag(0, RAVO_FLAG_FAULT));
    EXPECT_CALL_GIVES(ecmSxCtl_SetSvon(kNet, 0, 1, &err), 0, -20280);
}

TEST_P(Servo, AFaultEndsAMoveAndAResetMakesTheAxisUsableAgain)
{
    StartEnabled({0});
    BackgroundMove move(0, 1e6);
    Cycles(100);
    Drive(0).RaiseFault(0x2310);
    EXPECT_EQ(move.Error(), -1010);
    // In an alarm the last argument brings the drive's own error code, here 0x2310.
    EXPECT_CALL_GIVES(ecmSxSt_GetMotState(kNet, 0, &err), -1010, 0x2310);
    EXPECT_CALL_GIVES(ecmSxCtl_SetSvon(kNet, 0, 1, &err), 0, -20280);
    EXPECT_CALL_GIVES(ecmSxMot_Move(kNet, 0, 100, &err), 0, -1010);
    EXPECT_CALL_GIVES(ecmSxMot_Stop(kNet, 0, RAVO_STOP_DECELERATE, 1, &err), 0, -1010);
    // Nothing resets the fault by itself, however long it stands.
    Cycles(500);
    EXPECT_EQ(Drive(0).State(), sim::DriveState::Fault);

    // The shaft moves during the alarm, so the next command must start from -40'000. The reset
    // leaves the drive disabled, and it takes a servo on to move again.
    Drive(0).SetPosition(-40'000);
    ASSERT_TRUE(Completes(ecmSxCtl_ResetAlm(kNet, 0, &err)));
    EXPECT_EQ(StateOf(0), RAVO_STATE_STOP);
    EXPECT_TRUE(StandsStill(0));
    EXPECT_FALSE(Drive(0).IsEnabled());
    ServoOn(0);
    EXPECT_CALL_GIVES(ecmSxMot_Move(kNet, 0, 2000, &err), 1, 0);
    EXPECT_EQ(CommandOf(0), -38'000);
}

TEST_P(Servo, AResetHoldsItsBitFor200MsAtMostAndOnlyInAnAlarm)
{
    StartEnabled({0});
    EXPECT_EQ(ecNet_IsCmdIdxCompt(kNet, ecmSxCtl_ResetAlm(kNet, 0, &err), &err), 1);
    Cycles(4);
    EXPECT_TRUE(Drive(0).IsEnabled());

    Drive(0).RaiseWarning();
    Cycles(3);
    ASSERT_TRUE(Completes(ecmSxCtl_ResetAlm(kNet, 0, &err)));
    EXPECT_FALSE(HasFlag(0, RAVO_FLAG_WARNING));

    Drive(0).RaiseFault(0x4210, true);
    Cycles(3);
    ecmSxCtl_ResetAlm(kNet, 0, &err);
    Cycles(195);
    // 0x86 is 0x06 with bit 7, the fault reset, added. The cause of the fault is still there, so
    // the bit stays up until the time is over and the alarm remains.
    EXPECT_EQ(Drive(0).Controlword(), 0x86);
    Cycles(12);
    EXPECT_EQ(Drive(0).Controlword(), 0x06);
    EXPECT_EQ(StateOf(0), -1010);

    // One that is cut short must not leave the bit up, or the next would bring no edge.
    const uint32_t index = ecmSxCtl_ResetAlm(kNet, 0, &err);
    Cycles(5);
    ecNet_SetAlState(kNet, 0, RAVO_AL_SAFE_OP, &err);
    Cycles(3);
    EXPECT_EQ(ecNet_IsCmdIdxCompt(kNet, index, &err), 1);
    ecNet_SetAlState(kNet, 0, RAVO_AL_OP, &err);
    // The drive resets on the rising edge of the bit. With the cause removed, the next reset
    // succeeds only if the bit went down after the one cut short.
    Drive(0).RemoveFaultCause();
    Cycles(3);
    ASSERT_TRUE(Completes(ecmSxCtl_ResetAlm(kNet, 0, &err)));
    EXPECT_EQ(StateOf(0), RAVO_STATE_STOP);
}

TEST_P(Servo, VelocityAndTorqueModeEndAMoveAndTheWayBackDoesNotJump)
{
    struct Case
    {
        uint32_t mode;
        int32_t state;
        uint32_t targetOffset;
    };
    StartEnabled({0});
    for (const Case& test : {Case{9, 21, 9}, Case{10, 17, 3}})
    {
        BackgroundMove move(0, 1e6);
        Cycles(50);
        EXPECT_CALL_GIVES(ecmSxCfg_SetOperMode(kNet, 0, test.mode, &err), 1, 0);
        // The mode change itself is accepted during the move, and it is the waiting call that gets
        // the error.
        EXPECT_EQ(move.Error(), -21060);
        EXPECT_EQ(StateOf(0), test.state);
        EXPECT_CALL_GIVES(ecmSxMot_MoveStart(kNet, 0, 10, &err), 0, -1020);

        ecNet_OutPDO_SetData_W(kNet, test.targetOffset, 900, &err);
        Cycles(1000);
        EXPECT_FALSE(StandsStill(0));
        EXPECT_NE(ecmSxMot_Stop(kNet, 0, RAVO_STOP_DECELERATE, 1, &err), 0U);
        EXPECT_TRUE(StandsStill(0));

        // The motor is now far from the last position target. Back in position mode the command
        // must be taken from the shaft, or the drive would leap to the old target.
        const int64_t travel = Travel(0);
        ecmSxCfg_SetOperMode(kNet, 0, RAVO_OPER_MODE_POSITION, &err);
        EXPECT_CALL_GIVES(ecmSxMot_Move(kNet, 0, 500, &err), 1, 0);
        EXPECT_EQ(Travel(0), travel + 500);
    }
}

} // namespace
} // namespace ravo::test
