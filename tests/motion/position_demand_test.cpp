// The one part of the drive layer that goes to the wire itself.
#include "motion/drive_position.h"
#include "tests/support/engine_fixture.h"

namespace ravo::test
{
namespace
{

using PositionDemand = EngineTest;

TEST_F(PositionDemand, BecomesTheCommandPositionUnlessTheDriveDoesNotTellIt)
{
    Load({sim::ServoDrive(1)});
    segment[1].Drive().SetPosition(-70'000);
    segment[1].Drive().SetFollowingError(500);
    Scan();
    Cycles(3);
    // The following error keeps the actual position away from -70'000, so the check on the command
    // position below cannot pass by taking over the actual one.
    ASSERT_NE(ecmSxSt_GetCount(kNet, 0, RAVO_COUNTER_ACTUAL, &err), -70'000);

    EXPECT_EQ(AxisPdo_SyncCommandToDemand(kNet, 0), RAVO_OK);
    Cycles(2);
    EXPECT_EQ(ecmSxSt_GetCount(kNet, 0, RAVO_COUNTER_COMMAND, &err), -70'000);

    // One drive is loaded, at index 0, so index 1 is refused.
    EXPECT_EQ(AxisPdo_SyncCommandToDemand(kNet, 1), -20250);
    adapter.Unplug();
    EXPECT_EQ(AxisPdo_SyncCommandToDemand(kNet, 0), -50015);
    // The last known drive position stays readable after the failed call.
    EXPECT_EQ(ecmSxSt_GetCount(kNet, 0, RAVO_COUNTER_DRIVE_COMMAND, &err), -70'000);
}

} // namespace
} // namespace ravo::test
