/*
 * Puts a simulated drive into a fault and checks when the watch resets it. Time is moved on by
 * hand with MsCounter_Add. The watch only queues the reset, and the control word is looked at
 * after the queue has been pumped.
 */
#include "motion/fault_watch.h"

#include "motion/command_queue.h"
#include "stack/os.h"
#include "tests/motion/core_rig.h"

#include <gtest/gtest.h>

namespace ravo::test
{
namespace
{

TEST(FaultWatch, ResetsAFaultThatItWasAskedToLookAtAndThatLastsTenMilliseconds)
{
    // Only the first row meets all four conditions. Each of the others drops just one, so a reset
    // there points to the condition that was ignored.
    const struct
    {
        bool asked;
        bool automatic;
        uint16_t alState;
        bool faultLasts;
        bool resets;
    } cases[] = {{true, true, 8, true, true},
                 {false, true, 8, true, false},
                 {true, false, 8, true, false},
                 {true, true, 4, true, false},
                 {true, true, 8, false, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(&c - cases);
        CoreRig rig(1);
        rig.scripted[0] = true;
        ecmAx_SetMioProp(kNet, 0, 50, c.automatic);
        rig.SetAlState(1, c.alState);
        rig.SetInput<uint16_t>(0, 0x6041, 0x0008);
        rig.Cycle();
        if (c.asked)
            AxisPdo_ServoOnPrepare(kNet, 0);

        // This call sees the fault first. At 10 ms nothing may be queued yet, and the reset comes
        // with the call at 11 ms.
        AxisPdo_FaultWatch(kNet, 0);
        MsCounter_Add(10);
        AxisPdo_FaultWatch(kNet, 0);
        EXPECT_FALSE(ecmCmdQ_HasWork());

        rig.SetInput<uint16_t>(0, 0x6041, c.faultLasts ? 0x0008 : 0x0040);
        MsCounter_Add(1);
        AxisPdo_FaultWatch(kNet, 0);
        EXPECT_EQ(ecmCmdQ_HasWork(), c.resets);
        ecmCmdQ_Pump();
        // 0x86 is 0x06 with bit 7 added, the fault reset bit of the control word.
        EXPECT_EQ(rig.Output<uint16_t>(0, 0x6040), c.resets ? 0x86 : 0x06);

        ecmCmdQ_Clear();
        // In the first row the fault is still present, yet this call must not queue a second
        // reset.
        MsCounter_Add(100);
        AxisPdo_FaultWatch(kNet, 0);
        EXPECT_FALSE(ecmCmdQ_HasWork());
    }
}

TEST(FaultWatch, ThePreparationKeepsTheTargetWhateverTheUnit)
{
    CoreRig rig(1);
    ecmAx_SetPosScale(kNet, 0, 100);
    AxisPdo_SetPosition(kNet, 0, 7);
    rig.Move(0, 50);
    rig.RunToRest(0);
    AxisPdo_ServoOnPrepare(kNet, 0);
    // 50 units at 100 counts each are 5000 counts; the preparation must not write the 50 as if it
    // were counts.
    EXPECT_EQ(rig.Target(0), 5000);
    EXPECT_EQ(rig.Output<uint16_t>(0, 0x6040), 6);
}

} // namespace
} // namespace ravo::test
