#include "tests/product/product_fixture.h"

#include <algorithm>

namespace ravo::test
{
namespace
{

using ProductMotion = ProductTest;

uint32_t Digest(const std::vector<int32_t>& targets)
{
    uint32_t digest = 0;
    for (const int32_t target : targets)
        digest = digest * 1'000'003 + static_cast<uint32_t>(target);
    return digest;
}

// Both builds are held to one record, so a change to the planner's arithmetic means recording it anew.
TEST_F(ProductMotion, GivesTheSameTargetsOnEverySystem)
{
    constexpr size_t kRecordedCount = 528;
    constexpr uint32_t kRecordedDigest = 791'323'571;

    ASSERT_NO_FATAL_FAILURE(Start(RAVO_ENGINE_MODE_SHM_MIRROR));
    sim::Drive& drive = segment[5].Drive();
    while ((ecmSxSt_GetFlags(0, 0, &err) & RAVO_FLAG_SERVO_ON) == 0)
    {
        const uint32_t index = ecmSxCtl_SetSvon(0, 0, 1, &err);
        Await([&] { return ecNet_IsCmdIdxCompt(0, index, &err) == 1; });
    }

    // A unit of many counts, so that small differences of the arithmetic would show.
    drive.SetJumpLimit(10'000'000);
    drive.RecordTargets();
    ecmSxCfg_SetUnitDist(0, 0, 1'000'000.0 / 3, &err);
    ecmSxCfg_SetSpeedPatt(0, 0, RAVO_SPEED_S_CURVE, 30, 10, 9000, 110'000, 170'000, &err);
    ASSERT_EQ(ecmSxMot_Move(0, 0, 1234.567, &err), 1) << err;
    ASSERT_EQ(ecmSxMot_Move(0, 0, -77.7, &err), 1) << err;
    ecmSxCfg_SetSpeedPatt(0, 0, RAVO_SPEED_TRAPEZOID, 0, 0, 7000, 130'000, 90'000, &err);
    ASSERT_EQ(ecmSxMot_MoveTo(0, 0, -300, &err), 1) << err;
    Await([&] { return drive.Position() == -100'000'000; });

    // How long the axis rested between the moves is the machine's affair.
    std::vector<int32_t> targets = drive.Targets();
    targets.insert(targets.begin(), 0);
    targets.erase(std::unique(targets.begin(), targets.end()), targets.end());
    EXPECT_EQ(*std::max_element(targets.begin(), targets.end()), 411'522'333);
    EXPECT_EQ(targets.size(), kRecordedCount);
    EXPECT_EQ(Digest(targets), kRecordedDigest);
}

} // namespace
} // namespace ravo::test
