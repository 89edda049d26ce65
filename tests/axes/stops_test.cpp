// What stops an axis without being asked to: switches, soft limits and the network.
#include "tests/axes/axes_fixture.h"

namespace ravo::test
{
namespace
{

RUN_IN_BOTH_MODES(Stops);

TEST_P(Stops, ALimitStopsTheAxisAndLetsItGoOnlyTheOtherWay)
{
    struct Case
    {
        bool soft;
        int32_t dir;
        // Also the factor for the braking way in the expected travel: 0 stops the axis at the
        // limit, 1 lets it ramp down past it.
        int32_t decelerate;
        int32_t reason;
    };
    constexpr int32_t kLimit = 20'000;
    // The way the axis still covers after the limit when it decelerates. With it the expected stop
    // is 20,000 + 1 * 12,500 = 32,500, without it 20,000, each within 400.
    constexpr int32_t kBrakingWay = 12'500;
    StartEnabled({0});
    for (const Case& test : {Case{false, 1, 0, -21052}, Case{false, -1, 1, -21053}, Case{true, 1, 1, -21050},
                             Case{true, -1, 0, -21051}})
    {
        SCOPED_TRACE(test.reason);
        // In the soft cases the switches move out to 200,000, far beyond the longest expected stop
        // of 32,500, so that only the soft limit can be what ends the move. In the switch cases
        // the soft limit is off, because test.soft is also its enable argument.
        const int32_t switchAt = test.soft ? 10 * kLimit : kLimit;
        Drive(0).SetLimitSwitches(-switchAt, switchAt);
        ecmSxCfg_SetMioProp(kNet, 0, RAVO_MIO_DECEL_ON_LIMIT, test.decelerate, &err);
        ecmSxCfg_SetSoftLimit(kNet, 0, test.soft, -kLimit, kLimit, test.decelerate, &err);

        EXPECT_CALL_GIVES(ecmSxMot_Move(kNet, 0, test.dir * 1e6, &err), 0, test.reason);
        Cycles(300);
        const int64_t stoppedAt = Travel(0);
        // Multiplying by the direction folds both sides into one check: a stop at -32,500 with dir
        // -1 counts as 32,500.
        EXPECT_NEAR(stoppedAt * test.dir, kLimit + test.decelerate * kBrakingWay, 400);
        EXPECT_EQ(StateOf(0), test.reason);
        EXPECT_TRUE(HasFlag(0, RAVO_FLAG_STOP_REASON));

        EXPECT_CALL_GIVES(ecmSxMot_Move(kNet, 0, test.dir * 5000, &err), 0, test.reason);
        Cycles(20);
        // The second move in the blocked direction must not creep further. At a switch the
        // position has to be exactly the same; at a soft limit up to 100 is accepted.
        EXPECT_NEAR(Travel(0), stoppedAt, test.soft ? 100 : 0);

        // The old reason is not taken for the outcome of the way back.
        EXPECT_CALL_GIVES(ecmSxMot_MoveTo(kNet, 0, 0, &err), 1, 0);
        // Each case has to end at zero, since the limits and the expected travel of the next one
        // are counted from there.
        EXPECT_EQ(Travel(0), 0);
    }
}

TEST_P(Stops, ASwitchThatIsIgnoredStillShows)
{
    StartEnabled({0});
    Drive(0).SetLimitSwitches(std::nullopt, 100);
    ecmSxCfg_SetMioProp(kNet, 0, RAVO_MIO_IGNORE_POS_LIMIT, 1, &err);
    EXPECT_CALL_GIVES(ecmSxMot_Move(kNet, 0, 3000, &err), 1, 0);
    // The move of 3000 ends beyond the switch at 100, so the switch is still pressed here. Only
    // the two lowest input bits are compared; the state of the other inputs does not matter.
    EXPECT_EQ(ecmSxSt_GetDI(kNet, 0, &err) & 0x3, RAVO_INPUT_POS_LIMIT);
}

TEST_P(Stops, AFollowerAtItsLimitStopsItsMasterAndCanBeMovedOffIt)
{
    StartEnabled({0, 0});
    Drive(1).SetLimitSwitches(std::nullopt, 3000);
    ecmMsCfg_SetSlvEnv(kNet, 1, 0, 1, &err);
    ecmMsCtl_StartSlv(kNet, 1, &err);
    EXPECT_CALL_GIVES(ecmSxMot_Move(kNet, 0, 1e6, &err), 0, -21056);
    // The follower keeps the reason of its own switch, -21052 as in the limit test, while the call
    // that moved the master reports -21056. Axis 1 can then be moved back by itself.
    EXPECT_EQ(StateOf(1), -21052);
    EXPECT_TRUE(StandsStill(0));
    EXPECT_EQ(Travel(1), Travel(0));

    EXPECT_CALL_GIVES(ecmSxMot_MoveTo(kNet, 1, 0, &err), 1, 0);
    EXPECT_EQ(Travel(1), 0);
}

TEST_P(Stops, AxesStayStoppedAfterTheNetworkHasLeftOp)
{
    // Axis n sits on segment[n + 1], so these hit the whole network, then only the drive of axis
    // 1, and last the cable at the first drive, which cuts off both. The unplugging must stay
    // last, because the loop below picks it out with mishaps.back().
    const std::vector<std::function<void()>> mishaps{[&]
                                                     {
                                                         ecNet_SetAlState(kNet, 0, RAVO_AL_SAFE_OP, &err);
                                                         Cycles(20);
                                                         ecNet_SetAlState(kNet, 0, RAVO_AL_OP, &err);
                                                     },
                                                     [&] { segment[2].DropTo(sim::kSafeOp); },
                                                     [&] { segment[2].PowerCycle(); },
                                                     [&]
                                                     {
                                                         segment[1].Unplug();
                                                         Cycles(1500);
                                                         segment[1].Plug();
                                                     }};
    StartDrives({0, 0});
    // The loop variable must stay a reference: its address gives the index for the trace and tells
    // whether this is the last mishap. A copy would break both.
    for (const auto& mishap : mishaps)
    {
        SCOPED_TRACE(&mishap - mishaps.data());
        ServoOn(0);
        ServoOn(1);
        // The two axes cover two kinds of motion. A jog has no caller waiting, so its reason can
        // only be read from the state of axis 0, while the blocking move on axis 1 must return the
        // error itself.
        JogAtWorkSpeed(0, -1);
        BackgroundMove move(1, 1e7);
        Cycles(100);

        mishap();
        EXPECT_EQ(move.Error(), -21055);
        // Taken once the move has failed and compared after the network is back in OP, so that a
        // motion resumed by the recovery would show as a changed command.
        const int32_t command = CommandOf(1);
        const int64_t travel = Travel(1);
        Cycles(2500);
        ASSERT_EQ(ecNet_GetAlState(kNet, &err), RAVO_AL_OP);
        // Without frames for longer than its watchdog time, a drive lets go of its enable, also after a
        // repair; its command is taken from the shaft at the next servo on.
        if (&mishap == &mishaps.back())
            EXPECT_FALSE(segment[2].Drive().IsEnabled());
        else
            EXPECT_EQ(CommandOf(1), command);
        EXPECT_NEAR(Travel(1), travel, 40); // a drive that stayed enabled still gets the one target it missed
        EXPECT_TRUE(StandsStill(0));
        EXPECT_EQ(StateOf(0), -21055);
    }
}

TEST_P(Stops, AnAxisInVelocityOrTorqueModeDoesNotRunOnEither)
{
    constexpr uint32_t kTargetTorque = 3;
    constexpr uint32_t kTargetVelocity = 9;
    StartDrives({0});
    for (const auto& [mode, target] : {std::pair{9, kTargetVelocity}, {10, kTargetTorque}})
    {
        ecmSxCfg_SetOperMode(kNet, 0, mode, &err);
        ServoOn(0);
        // The target goes straight into the output data, without a move that could be cancelled.
        // It would still be there after the return to OP unless the stop cleared it.
        ecNet_OutPDO_SetData_W(kNet, target, 900, &err);
        // Without proof that the axis really runs, standing still at the end would show nothing.
        ASSERT_FALSE(StandsStill(0));

        ecNet_SetAlState(kNet, 0, RAVO_AL_SAFE_OP, &err);
        Cycles(20);
        ecNet_SetAlState(kNet, 0, RAVO_AL_OP, &err);
        EXPECT_EQ(StateOf(0), -21055) << mode;
        // Only an enabled drive acts on its target, so a leftover 900 would show just after this
        // second servo on.
        ServoOn(0);
        EXPECT_TRUE(StandsStill(0)) << mode;
    }
}

TEST_P(Stops, ADriveComesBackToOpWithoutItsOldEnableCommand)
{
    StartDrives({0});
    for (const bool powerLost : {false, true})
    {
        ServoOn(0);
        JogAtWorkSpeed(0, 1);
        if (powerLost)
            segment[1].PowerCycle();
        else
            segment[1].DropTo(sim::kSafeOp);

        ASSERT_TRUE(Eventually([&] { return segment[1].State() == sim::kOp; }));
        // 0x06 leaves bit 3 clear, which a CiA 402 controlword needs set to enable operation. A
        // drive that got its old command back here would be live again without a servo on.
        EXPECT_EQ(segment[1].ReceivedOutputs().at(0), 0x06) << powerLost;
        Cycles(1000);
    }
}

TEST_P(Stops, AMoveStartedOutOfOpFailsAndDoesNotRunLater)
{
    StartEnabled({0});
    ecNet_SetAlState(kNet, 0, RAVO_AL_SAFE_OP, &err);
    EXPECT_CALL_GIVES(ecmSxMot_Move(kNet, 0, 5000, &err), 0, -21055);
    ecNet_SetAlState(kNet, 0, RAVO_AL_OP, &err);
    // Had the failed move been kept, it would start now that the network is in OP and the drive is
    // enabled.
    ServoOn(0);
    EXPECT_TRUE(StandsStill(0));
    EXPECT_EQ(Travel(0), 0);
}

TEST_P(Stops, AScanOrAnUnloadEndsBlockingCalls)
{
    StartDrives({0, 0});
    for (const bool unload : {false, true})
    {
        ServoOn(0);
        ServoOn(1);
        // Axis 1 waits for an event in the motion of axis 0, whose move of 1e7 is far from over
        // after 100 cycles. So one blocking call is caught in motion and the other before its
        // start, which is why Travel(1) must stay 0.
        ecmSxCfg_SetSyncOtherEnv(kNet, 1, 0, RAVO_SYNC_DECEL_ENDS, 0, 0, &err);
        ecmSxCfg_SetSyncOtherEnable(kNet, 1, 1, 0, &err);
        BackgroundMove running(0, 1e7);
        BackgroundMove waiting(1, 1000);
        Cycles(100);

        if (unload)
            ecGn_UnloadDevices(&err);
        else
            Scan();
        EXPECT_EQ(running.Error(), -21055);
        EXPECT_EQ(waiting.Error(), -21055);
        EXPECT_TRUE(StandsStill(0));
        EXPECT_EQ(Travel(1), 0);
    }
}

} // namespace
} // namespace ravo::test
