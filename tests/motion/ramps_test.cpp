/*
 * Checks speed ramps against values worked out by hand. The fuzzy comparisons come first, then the
 * builders that turn a speed change into sections, the distance and speed reached inside a
 * section, and last the list operations that a stop depends on. Where the layout matters, a test
 * compares the Shape, which pairs each section's type with its length in cycles of 1 ms.
 */
#include "motion/ramps.h"

#include "motion/fuzzy_math.h"
#include "tests/motion/section_shape.h"

#include <gtest/gtest.h>

#include <limits>

namespace ravo::test
{
namespace
{

constexpr double kDt = 0.001;

TEST(FuzzyMath, TheFirstOperandSetsTheTolerance)
{
    // Counts the digits before the decimal point, so 0.5 has none; infinity gives 0 too.
    EXPECT_EQ(ecmMath_IntDigits(0.5), 0);
    EXPECT_EQ(ecmMath_IntDigits(9.99), 1);
    EXPECT_EQ(ecmMath_IntDigits(10), 2);
    EXPECT_EQ(ecmMath_IntDigits(std::numeric_limits<double>::infinity()), 0);
    EXPECT_EQ(ecmMath_PowI(2, -2), 0.25);
    EXPECT_EQ(ecmMath_PowI(0, 0), 1);
    EXPECT_EQ(ecmMath_PowF(-3, 5), -243);

    // The tolerance grows with the first operand: 1e-5 is within it at 1234.5, but 2e-7 is outside
    // it at 0.5. Cmp2 and Cmp3 are not simply "equal or greater" and "equal or less": the third
    // pair counts as equal and yet satisfies neither, while 0 and 5e-8 satisfy both.
    const struct
    {
        double a, b;
        bool equal, greater, less, greaterOrSame, lessOrSame;
    } cases[] = {
        {0, 5e-8, true, false, false, true, true},
        {0.5, 0.5000002, false, false, true, false, true},
        {1234.5, 1234.50001, true, false, false, false, false},
        {1234.5, 1234.498, false, true, false, true, false},
        {-1234.5, -1234.50001, false, true, false, true, false},
        {1.5e308, 0, false, true, false, true, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.a << " and " << c.b);
        EXPECT_EQ(ecmMath_FuzzyEq(c.a, c.b), c.equal);
        EXPECT_EQ(ecmMath_FuzzyGt(c.a, c.b), c.greater);
        EXPECT_EQ(ecmMath_FuzzyCmp1(c.a, c.b), c.less);
        EXPECT_EQ(ecmMath_FuzzyCmp2(c.a, c.b), c.greaterOrSame);
        EXPECT_EQ(ecmMath_FuzzyCmp3(c.a, c.b), c.lessOrSame);
    }
}

TEST(Ramps, HaveAPartForEveryShareThatLastsHalfACycle)
{
    // The speed changes by 1000, so a ramp lasts 1000 / rate seconds. At 1.9e6 that is 0.53
    // cycles, rounded to 1; at 2.1e6 it is 0.48, and no section is left.
    const struct
    {
        uint8_t type;
        double rate;
        // The share of the ramp with constant acceleration. The rest is split evenly between the
        // two jerk parts, so 0.5 of 1000 cycles gives 250, 500 and 250.
        float r;
        Shape up, down;
    } cases[] = {
        {1, 1000, 0.5F, {{0, 1000}}, {{1, 1000}}},
        {1, 1.9e6, 0.5F, {{0, 1}}, {{1, 1}}},
        {1, 2.1e6, 0.5F, {}, {}},
        {2, 1000, 0.5F, {{2, 250}, {3, 500}, {4, 250}}, {{5, 250}, {6, 500}, {7, 250}}},
        {2, 1000, 1, {{3, 1000}}, {{6, 1000}}},
        {2, 1000, 0, {{2, 500}, {4, 500}}, {{5, 500}, {7, 500}}},
        {2, 9e-8, 0.5F, {}, {}},
        {0, 1000, 0.5F, {}, {}},
        {3, 1000, 0.5F, {}, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "type " << +c.type << ", rate " << c.rate << ", share " << c.r);
        EXPECT_EQ(ShapeOf(ecmProf_BuildAccSects(c.type, 100, 1100, c.rate, c.r, 1)), c.up);
        EXPECT_EQ(ShapeOf(ecmProf_BuildDecSects(c.type, 100, 1100, c.rate, c.r, 1)), c.down);
    }
}

// 0 to 1500 in one second, half of it without jerk: the jerk is 8000 and the highest acceleration 2000.
TEST(Ramps, AnSCurveFollowsItsPolynomials)
{
    // The direction -1 makes distances and speeds negative. After 150 cycles the speed is 8000 *
    // 0.15² / 2 = 90 and the distance 8000 * 0.15³ / 6 = 4.5. The middle section starts at 250 and
    // the last at 1250.
    const Ramp up = ecmProf_BuildAccSects(2, 0, 1500, 1500, 0.5F, -1);
    double v = 0;
    EXPECT_NEAR(ecmProf_SectDistCycles(up.sects[0], 0, 150, kDt, false, &v), -4.5, 1e-9);
    EXPECT_NEAR(v, -90, 1e-9);
    EXPECT_NEAR(ecmProf_SectDistCycles(up.sects[1], 100, 200, kDt, false, &v), -55, 1e-9);
    EXPECT_NEAR(v, -650, 1e-9);
    EXPECT_NEAR(ecmProf_SectDistCycles(up.sects[2], 0, 150, kDt, false, &v), -205.5, 1e-9);
    EXPECT_NEAR(v, -1460, 1e-9);
    // An empty span covers no distance and leaves v as it was; the speed at cycle 0 would be
    // -1250.
    EXPECT_EQ(ecmProf_SectDistCycles(up.sects[2], 0, 0, kDt, false, &v), 0);
    EXPECT_NEAR(v, -1460, 1e-9);
    EXPECT_NEAR(up.Dist(), 750, 1e-9);

    // Each speed is passed half a cycle after the one from which the distance counts.
    EXPECT_NEAR(ecmProf_StageDist(2, 0, 1500, 1500, 0.5F, 90.6), 750 - 4.5, 1e-9);
    // Slowing down, 89.4 is passed at about cycle 850.5, so the distance counts from cycle 850,
    // with 150 cycles left.
    EXPECT_NEAR(ecmProf_StageDist(2, 1500, 0, 1500, 0.5F, 89.4), 4.5, 1e-9);
    // Counts from speed 650: 0.2 s down to 250 covers 90, and the last jerk part adds 8000 * 0.25³
    // / 6 = 125 / 6.
    EXPECT_NEAR(ecmProf_StageDist(2, 1500, 0, 1500, 0.5F, 649), 90 + 125.0 / 6, 1e-9);
    EXPECT_NEAR(ecmProf_StageDist(1, 0, 1000, 1000, 0, 600.5), 320, 1e-9);
    EXPECT_NEAR(ecmProf_StageDist(1, 1000, 0, 1000, 0, 399.5), 80, 1e-9);
    // From speed 10, an acceleration of 15 covers 10 * 2 + 15 * 2² / 2 = 50 in 2 s. A time of zero
    // gives 0 instead of a division by zero.
    EXPECT_EQ(ecmProf_AccelForDist(10, 2, 50), 15);
    EXPECT_EQ(ecmProf_AccelForDist(10, 0, 50), 0);
}

// What a jog builds when its initial speed is above its work speed.
TEST(Ramps, AnAccelerationToALowerSpeedLeadsDown)
{
    for (const uint8_t type : {1, 2})
    {
        // With a share of 1 the S-curve is one section as well, so sects[0] holds the whole second
        // for both types.
        const Ramp ramp = ecmProf_BuildAccSects(type, 3000, 1000, 2000, 1, 1);
        double v = 0;
        EXPECT_NEAR(ecmProf_SectDistCycles(ramp.sects[0], 0, 1000, kDt, false, &v), 2000, 1e-9);
        EXPECT_NEAR(v, 1000, 1e-9);
    }
}

TEST(Ramps, ConstantSpeedIsTimedOrEndless)
{
    ProfSectList list;
    EXPECT_FALSE(ecmProf_AddConstSect(list, 500, 1, 0));
    // 0.4 of a cycle rounds to nothing: the call succeeds but adds no section. Only a time of
    // exactly 0 is refused here, and a negative one means endless.
    EXPECT_TRUE(ecmProf_AddConstSect(list, 500, 1, 0.0004));
    EXPECT_TRUE(ecmProf_AddConstSect(list, 500, 1, 0.0026));
    EXPECT_TRUE(ecmProf_AddConstSect(list, 500, 1, -1));
    ASSERT_EQ(ShapeOf(list), (Shape{{8, 3}, {8, -1}}));
    EXPECT_DOUBLE_EQ(ProfSectList_SectAt(list, 0)->fDist, 1.5);

    ProfSect& endless = *ProfSectList_SectAt(list, 1);
    EXPECT_EQ(ecmProf_SectFullDist(endless, kDt), 0);
    EXPECT_EQ(endless.fDist, 1e18);
    constexpr int64_t kAYear = 365LL * 86'400'000;
    // After a year the distance is about 1.6e10, where neighbouring doubles lie 1.9e-6 apart,
    // hence the wider tolerance.
    EXPECT_NEAR(ecmProf_SectDistCycles(endless, kAYear, kAYear + 1, kDt, true), 0.5, 1e-5);
}

TEST(Ramps, AStopInsideTheCycleReusesTheLastSections)
{
    ProfSectList list;
    ecmProf_AddAccSects(list, 2, 0, 1000, 1000, 0, 1);
    // This ramp needs three sections and the list has two, so the result is 0 and the list stays
    // as it was.
    EXPECT_EQ(ecmProf_ReplaceWithDecSects(list, 2, 0, 1000, 2000, 0.5F, 1), 0);
    EXPECT_EQ(ShapeOf(list), (Shape{{2, 500}, {4, 500}}));

    ecmProf_AddConstSect(list, 1000, 1, -1);
    const ProfSect* second = ProfSectList_SectAt(list, 1);
    ProfSectList_SectAt(list, 2)->nElapsed = 77;
    // Two sections suffice now, so the last two nodes are overwritten in place, the cursor moves
    // to the first of them, and the stopping distance is returned: 1000 / 2 * 0.5 s = 250.
    EXPECT_NEAR(ecmProf_ReplaceWithDecSects(list, 2, 0, 1000, 2000, 0, 1), 250, 1e-9);
    EXPECT_EQ(ShapeOf(list), (Shape{{2, 500}, {5, 250}, {7, 250}}));
    EXPECT_EQ(ProfSectList_CurSect(list), second);
    EXPECT_EQ(ProfSectList_SectAt(list, 2)->nElapsed, 0);
}

// A stop leaves the final deceleration alone, so mistaking another ramp for it would ignore the stop.
TEST(Ramps, OnlyARampDownWithNothingBehindItIsTheFinalDeceleration)
{
    for (const float r : {0.0F, 0.5F, 1.0F})
    {
        for (const uint8_t type : {1, 2})
        {
            ProfSectList list;
            ecmProf_AddDecSects(list, type, 1000, 2000, 1000, r, 1);
            ecmProf_AddConstSect(list, 1000, 1, 60);
            EXPECT_FALSE(ecmProf_IsInFinalDecel(list));

            // Taken before the next ramp is added, so that cruise->next will be the first section
            // of the final deceleration.
            const ProfSectNode* cruise = ProfSectList_Tail(list);
            ecmProf_AddDecSects(list, type, 0, 1000, 1000, r, 1);
            for (; ProfSectList_GetCursor(list) != cruise->next; ProfSectList_Next(list))
                EXPECT_FALSE(ecmProf_IsInFinalDecel(list));
            for (; ProfSectList_CurSect(list) != nullptr; ProfSectList_Next(list))
                EXPECT_TRUE(ecmProf_IsInFinalDecel(list));
            EXPECT_FALSE(ecmProf_IsInFinalDecel(list));

            ProfSectList upwards;
            // The end speed comes first: this goes from 1000 up to 2000 with deceleration
            // sections, so the section type alone must not decide.
            ecmProf_AddDecSects(upwards, type, 2000, 1000, -1000, r, 1);
            EXPECT_FALSE(ecmProf_IsInFinalDecel(upwards));
        }
    }
}

} // namespace
} // namespace ravo::test
