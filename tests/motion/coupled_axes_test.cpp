// Axes that depend on each other: gearing, synchronised starts and groups.
#include "tests/motion/core_rig.h"

#include "motion/motion_checks.h"
#include "motion/ramps.h"

#include <gtest/gtest.h>

namespace ravo::test
{
namespace
{

// Runs axes that take their motion or their state from one another, and checks what each then
// reports and sends. Gear makes an axis follow a master at a ratio; the follower reads 13 from
// then on and moves when its master does. An error of a follower goes up to its master, and one of
// a group member to the rest of its group, where it reads as -21056.
void Gear(uint32_t axis, uint16_t master, float ratio)
{
    ASSERT_EQ(ecmMs_SetSlvEnv(kNet, axis, {master, ratio}), 0);
    ASSERT_EQ(ecmMs_StartSlv(kNet, axis), 0);
}

TEST(Gearing, AChainFollowsInAnyOrderOfItsAxes)
{
    CoreRig rig(4);
    Gear(0, 1, -0.5F);
    Gear(1, 2, 3);
    Gear(3, 0, 0.1F);
    rig.Move(2, 100'000);
    EXPECT_EQ(ecmMs_StartSlv(kNet, 2), -21060);
    EXPECT_EQ(rig.RunToRest(2), 0);
    // The 100,000 counts of axis 2 become 300,000, then -150,000 and -15,000 along the chain. The
    // targets are read without another cycle, so no link may lag behind once axis 2 rests.
    EXPECT_EQ(rig.Target(1), 300'000);
    EXPECT_EQ(rig.Target(0), -150'000);
    EXPECT_EQ(rig.Target(3), -15'000);
    EXPECT_EQ(rig.Reported(0), 13);

    // Axis 64 is one beyond the last, and a ratio of 0 is refused with the same code.
    EXPECT_EQ(ecmMs_SetSlvEnv(kNet, 0, {64, 1}), -21010);
    EXPECT_EQ(ecmMs_SetSlvEnv(kNet, 0, {1, 0}), -21010);
}

TEST(Gearing, StaysInRatioWhenAnyOfItsAxesMeetsALimit)
{
    // Axis 2 runs against its master, so it is its negative switch that counts.
    const struct
    {
        uint32_t axis;
        uint32_t switches;
        // A switch met by the master leaves its followers in 13. One met by follower 2 stops the
        // master as well, and through it axis 0, or the ratio would be lost.
        std::array<int, 3> states;
    } cases[] = {{1, 2, {13, -21052, 13}}, {2, 1, {13, -21056, -21053}}, {2, 2, {13, 2, 13}}};
    for (const auto& c : cases)
    {
        CoreRig rig(3);
        Gear(0, 1, 1);
        Gear(2, 1, -1);
        rig.Jog(1);
        rig.Cycle(300);
        rig.SetInput<uint32_t>(c.axis, 0x60FD, c.switches);
        rig.Cycle(5);
        EXPECT_EQ((std::array{rig.Reported(0), rig.Reported(1), rig.Reported(2)}), c.states);
        EXPECT_EQ(rig.Target(0), rig.Target(1));
        EXPECT_EQ(rig.Target(2), -rig.Target(1));

        // Clearing the master clears the follower that met the switch too: one cycle later axis 2
        // is back in 13.
        ecmAx_ClearError(kNet, 1);
        EXPECT_EQ(rig.RunToRest(2, 1), 13);
    }
}

TEST(Gearing, ALoopStandsStillAndPassesAnErrorRoundOnce)
{
    CoreRig rig(4);
    Gear(0, 1, 1);
    Gear(1, 2, 1);
    Gear(2, 0, 1);
    // Axis 3 is its own master, the shortest loop there is.
    Gear(3, 3, 1);
    ecmAx_RaiseError(kNet, 0, true, -21054);
    ecmAx_RaiseError(kNet, 3, true, -21054);
    rig.Cycle(3);
    // The error goes from axis 0 to its master 1 and on to 2, whose master is axis 0 again. There
    // it must not replace the code it began with.
    EXPECT_EQ((std::array{rig.Reported(0), rig.Reported(1), rig.Reported(2), rig.Reported(3)}),
              (std::array{-21054, -21056, -21056, -21054}));

    ecmAx_ClearError(kNet, 0);
    rig.Cycle(3);
    for (uint32_t axis = 0; axis < 3; ++axis)
    {
        EXPECT_EQ(rig.Reported(axis), 13);
        EXPECT_EQ(rig.Target(axis), 0);
    }
}

TEST(SyncOther, ReleasesAMoveInTheCycleOfItsCondition)
{
    // The other axis goes 50,000 counts: 250 cycles each of accelerating, cruising and decelerating.
    const struct
    {
        uint8_t type;
        uint8_t method;
        double position;
        // Cycle 0 stands for no release. The other axis is at 12,500 after 250 cycles and gains
        // 100 in each one after, so it has 20,000 at cycle 325 and passes 20,050 at 326. Method 0
        // wants the position passed, which its end at 50,000 does not do; method 1 is content with
        // reaching it.
        int cycle;
    } cases[] = {{0, 0, 0, 1},        {1, 0, 0, 1},        {2, 0, 0, 250},      {3, 0, 0, 500},
                 {4, 0, 0, 750},      {5, 0, 20'050, 326}, {5, 1, 50'000, 750}, {5, 0, 50'000, 0},
                 {5, 3, 50'000, 750}, {5, 4, -1, 1},       {5, 5, 60'000, 0}};
    for (const auto& c : cases)
    {
        CoreRig rig(2);
        rig.Param(1).Patt.SpdMode = 1;
        AxisParam& param = rig.Param(0);
        param.SyncType = c.type;
        param.PosSyncMethod = c.method;
        param.SyncPosition = c.position;
        param.IsEnable = param.IsOneShot = 1;
        rig.Move(0, 1000);
        rig.Cycle(5);
        rig.Move(1, 50'000);

        int released = 0;
        for (int cycle = 1; cycle <= 800 && released == 0; ++cycle)
        {
            rig.Cycle();
            // The cycle that releases the move still reports 14.
            ASSERT_EQ(rig.Reported(0), 14);
            released = param.IsEnable == 0 ? cycle : 0;
        }
        EXPECT_EQ(released, c.cycle) << int{c.type} << ' ' << int{c.method};
        rig.RunToRest(0, 1000);
        EXPECT_EQ(rig.Target(0), c.cycle != 0 ? 1000 : 0);
    }
}

TEST(SyncOther, AWaitThatIsOverDoesNotHoldTheNextJog)
{
    for (const bool withMove : {false, true})
    {
        CoreRig rig(2);
        rig.Param(0).IsEnable = 1;
        if (withMove)
            rig.Move(0, 1000);
        rig.Cycle(3);
        ecmMot_StopCmd(kNet, 0, false);
        rig.Cycle(3);
        rig.Param(0).IsEnable = 0;
        rig.Jog(0);
        // A jog that runs is accelerating after three cycles, state 1. One that is still held
        // would read 14.
        EXPECT_EQ(rig.RunToRest(0, 3), 1);
    }
}

TEST(Group, GivesItsMembersItsStateAndEachOthersErrors)
{
    CoreRig rig(3);
    InterpGroup& group = *ecmMot_GetGroup(kNet, 7);
    group.memberCount = 2;
    group.members = {0, 2};
    for (const uint32_t axis : {0, 2})
    {
        rig.State(axis).nMode = AxisMode::GroupMember;
        rig.State(axis).nGroupNo = 7;
    }
    EXPECT_EQ(ecmAx_GetMotionState(kNet, 0), 14);
    group.active = true;
    ecmProf_AddConstSect(group.job.Sects, 10, 1, -1);
    EXPECT_EQ(ecmAx_GetMotionState(kNet, 0), 2);

    group.extendedMembers = true;
    ecmAx_SetMioProp(kNet, 2, 71, 1);
    rig.SetInput<uint32_t>(2, 0x60FD, 3);
    // Property 71 makes axis 2 ignore its positive switch, so with both switches on it is the
    // negative direction that raises an error.
    ecmMot_CheckLimits(kNet, 2, 1, 0);
    ecmMot_GroupRaiseError(kNet, 7, 9, -21054); // no such axis
    EXPECT_EQ(group.error, 0);

    EXPECT_TRUE(ecmMot_CheckLimits(kNet, 2, -1, 0));
    rig.Cycle();
    EXPECT_EQ(group.error, -21053);
    EXPECT_EQ((std::array{rig.Reported(0), rig.Reported(1), rig.Reported(2)}),
              (std::array{-21056, 0, -21053}));

    // The group stays active with an empty job. The state is read without a cycle in between and
    // must already be 0, with axis 0 back in Idle.
    group = {.active = true, .job = {}};
    EXPECT_EQ(ecmAx_GetMotionState(kNet, 0), 0);
    EXPECT_EQ(rig.State(0).nMode, AxisMode::Idle);
    group.active = false;
}

} // namespace
} // namespace ravo::test
