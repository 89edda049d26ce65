/*
 * Plays the master's cyclic part for a simulated servo drive: Cycle writes controlword and target
 * position, then reads back the statusword. Enable walks the three controlwords up to operation
 * enabled, and the tests check transitions, fault resets and the limit on position steps.
 */
#include "tests/sim/tests/by_hand.h"

namespace sim
{
namespace
{

class SimDrive : public ByHand
{
protected:
    static constexpr uint32_t kStart = 0x7FFFFFF0;

    // The member `drive` is initialized before this body runs, so the slave and its mailbox
    // already exist here. Outputs have to arrive before OP is granted, hence the Cycle ahead of
    // Request(8).
    SimDrive()
    {
        SetSyncManager(2, 0x1100, 6, 0x64);
        SetSyncManager(3, 0x1300, 6, 0x20);
        SetFmmu(0, 0, 48, 0x1100, 2);
        SetFmmu(1, 48, 48, 0x1300, 1);
        Request(4);
        Cycle(0, 0);
        EXPECT_EQ(Request(8), std::pair(8, 0));
    }

    // The bits of the statusword that tell the state afterwards.
    int Cycle(uint16_t controlword, uint32_t target)
    {
        Send(Command::Lwr, 0, 0, Join({Le<uint16_t>(controlword), Le<uint32_t>(target)}));
        return Get<uint16_t>(Send(Command::Lrd, 6, 0, Bytes(6)).data) & 0x6F;
    }

    int Enable(uint32_t target)
    {
        Cycle(0x06, 0);
        Cycle(0x07, 0);
        return Cycle(0x0F, target);
    }

    Drive& drive = StartMailbox(ServoDrive(1, {kStart, 100}, {0x6040, 0x607A}, {0x6041, 0x6064})).Drive();
};

TEST_F(SimDrive, GoesThroughTheStateMachine)
{
    const std::vector<std::pair<uint16_t, int>> steps{{0x0F, 0x40}, {0x06, 0x21}, {0x0F, 0x23}, {0x0F, 0x27},
                                                      {0x07, 0x23}, {0x0F, 0x27}, {0x0B, 0x07}, {0x0F, 0x40},
                                                      {0x06, 0x21}, {0x04, 0x40}};
    for (const auto& [controlword, status] : steps)
        EXPECT_EQ(Cycle(controlword, kStart), status) << controlword;

    Cycle(0x80, 0);
    drive.RaiseFault();
    EXPECT_EQ(Cycle(0x80, 0), 0x08) << "a reset takes an edge";
    Cycle(0x00, 0);
    EXPECT_EQ(Cycle(0x80, 0), 0x40);

    EXPECT_EQ(Enable(kStart), 0x27);
    Request(4);
    EXPECT_EQ(drive.State(), DriveState::SwitchOnDisabled);
}

TEST_F(SimDrive, FaultsOnAJumpButNotOnTheWrap)
{
    EXPECT_EQ(Enable(kStart - 101), 0x08);
    EXPECT_EQ(drive.JumpCount(), 1U);
    Cycle(0x80, 0);

    EXPECT_EQ(Enable(kStart), 0x27);
    EXPECT_EQ(Cycle(0x0F, kStart + 100), 0x27);
    // The last accepted target was kStart + 100, so this step is 101, one over the limit. The step
    // before crossed 0x80000000 without a fault. A refused target adds nothing to position or
    // travel.
    EXPECT_EQ(Cycle(0x0F, kStart + 201), 0x08);
    EXPECT_EQ(drive.JumpCount(), 2U);
    EXPECT_EQ(drive.Travel(), 100);
    EXPECT_EQ(Get<uint32_t>(segment[1].Inputs(), 2), kStart + 100);
}

} // namespace
} // namespace sim
