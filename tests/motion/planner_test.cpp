/*
 * Plans moves and checks the resulting sections without running an axis. Worked-out cases compare
 * the section types, their lengths and the cruise speed with numbers found by hand. RunsSoundly
 * goes through a plan cycle by cycle and judges it by rules that hold for any move, so it serves
 * both the fixed and the random cases. Moves too long for that are sampled at a few cycles per
 * section.
 */
#include "motion/planner.h"

#include "tests/motion/random_moves.h"
#include "tests/motion/section_shape.h"

#include <gtest/gtest.h>

#include <limits>

namespace ravo::test
{
namespace
{

// A minimum time of 0.02 s is 20 cycles. It applies only above LowLimitVel: a move at exactly 1000
// keeps its ramps of 10 cycles.
constexpr PlanLimits kLimits{
    .fPeakFactor = 0.95, .MinAccTime = 0.02F, .MinDecTime = 0.02F, .LowLimitVel = 1000};

ProfSectList Plan(const SpdPatt& patt, double dist, const PlanLimits& limits = kLimits)
{
    ProfSectList list;
    EXPECT_TRUE(ecmProf_PlanMove(limits, list, patt, dist));
    return list;
}

// The step of one cycle, counted in the direction of the move.
double StepOf(const ProfSect& sect, int64_t cycle, const MoveCase& move)
{
    // The section distances carry the sign of the move. Multiplying by it makes a step forwards
    // positive in either direction, so a negative result means that the axis went back.
    return std::copysign(1.0, move.dist) *
           ecmProf_SectDistCycles(sect, cycle - 1, cycle, kCycleSeconds, true);
}

// The plan passes if no step goes backwards or beyond the largest allowed, the steps add up to the
// distance, and the number of cycles stays within the bound of the move.
testing::AssertionResult RunsSoundly(const MoveCase& move)
{
    ProfSectList list;
    const auto decelDist = ecmProf_PlanMove(move.limits, list, move.patt, move.dist);
    if (!decelDist)
        return testing::AssertionFailure() << "refused: " << move;

    const double dist = std::abs(move.dist);
    const double maxStep = move.MaxStep();
    double travelled = 0;
    double cycles = 0;
    for (const ProfSect& sect : SectionsOf(list))
    {
        for (int64_t cycle = 1; cycle <= sect.nCycles; ++cycle, ++cycles)
        {
            const double step = StepOf(sect, cycle, move);
            // Written as a negation so that a step that is not a number fails too.
            if (!(step >= 0 && step <= maxStep))
                return testing::AssertionFailure()
                       << "step of " << step << " in cycle " << cycles << ": " << move;
            travelled += step;
            // Until its last cycle the cruise must leave more than the braking distance. In the
            // trapezoid case 25,100 are left after 624 of the 625 cruise cycles, and exactly
            // 25,000 after the last, which is why that one is exempt.
            if (sect.nType == SectType::ConstantSpeed && cycle < sect.nCycles &&
                dist - travelled <= *decelDist)
                return testing::AssertionFailure() << "the cruise would end early: " << move;
        }
    }
    if (std::abs(travelled - dist) > 1e-9 * dist)
        return testing::AssertionFailure() << "misses by " << travelled - dist << ": " << move;
    if (cycles > move.MaxCycles())
        return testing::AssertionFailure() << cycles << " cycles, not " << move.MaxCycles() << ": " << move;
    return testing::AssertionSuccess();
}

TEST(Planner, OrdinaryMovesHaveTheirWorkedOutShapes)
{
    const struct
    {
        const char* name;
        // In order: start, work and end speed, the rates up and down, the S-curve share and the
        // mode. With a share of 0.5 a rise of 500 cycles is split into 125, 250 and 125.
        SpdPatt patt;
        double dist;
        // Pairs of section type and length in cycles of 1 ms. Type 0 rises and 1 falls in a
        // straight line, 2 to 4 rise and 5 to 7 fall along an S-curve, and 8 cruises.
        Shape shape;
        // Not always the work speed: a distance of 0.3 still takes one whole cycle, which makes
        // 300.
        double cruiseSpeed;
        // Where a move brakes, this includes what whole cruise cycles leave over. With the peak at
        // 95,000, 41 cycles of 95 cover 3,895 of 3,900, and the other 5 turn 18,050 into 18,055.
        double decelDist;
    } cases[] = {
        {"constant speed", {0, 1000, 0, 5000, 5000, 0, 0}, 100.4, {{8, 100}}, 1000, 0},
        // 12,500 up, 25,000 down.
        {"trapezoid", {0, 1e5, 0, 4e5, 2e5, 0, 1}, 1e5, {{0, 250}, {8, 625}, {1, 500}}, 1e5, 25'000},
        {"S-curve",
         {0, 1e5, 0, 2e5, 1e5, 0.5F, 2},
         -1e5,
         {{2, 125}, {3, 250}, {4, 125}, {8, 250}, {5, 250}, {6, 500}, {7, 250}},
         1e5,
         50'000},
        // The rates allow 100,000; at 95,000 the rise covers 18,050 and the cruise 3,895.
        {"peak below the work speed",
         {0, 2e5, 0, 25e4, 25e4, 0, 1},
         4e4,
         {{0, 380}, {8, 41}, {1, 380}},
         95e3,
         18'055},
        // Ramps of 10 ms are stretched to 20.
        {"minimum times", {0, 1e5, 0, 1e7, 1e7, 0, 1}, 1e4, {{0, 20}, {8, 80}, {1, 20}}, 1e5, 1000},
        {"minimum times cap the peak",
         {0, 1e5, 0, 1e7, 1e7, 0, 1},
         400,
         {{0, 20}, {8, 1}, {1, 20}},
         19e3,
         191},
        {"too slow for minimum times",
         {0, 1000, 0, 1e5, 1e5, 0, 1},
         100,
         {{0, 10}, {8, 90}, {1, 10}},
         1000,
         5},
        // The first ramp falls at Acc (40,000); the last rises over what Dec would need (30,000).
        {"slow middle", {3e4, 1e4, 2e4, 1e4, 5e3, 0, 1}, 1e5, {{1, 2000}, {8, 3000}, {0, 2000}}, 1e4, 0},
        {"below one cycle", {0, 1000, 0, 0, 0, 0, 0}, 0.3, {{8, 1}}, 300, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ProfSectList list;
        // No case expects a negative distance, so a refused move fails here through the -1.
        EXPECT_NEAR(ecmProf_PlanMove(kLimits, list, c.patt, c.dist).value_or(-1), c.decelDist, 0.01);
        EXPECT_EQ(ShapeOf(list), c.shape);
        for (const ProfSect& sect : SectionsOf(list))
        {
            if (sect.nType != SectType::ConstantSpeed)
                continue;
            EXPECT_NEAR(sect.fVel0, c.cruiseSpeed, 1e-6 * c.cruiseSpeed);
        }
        EXPECT_TRUE(RunsSoundly({c.patt, kLimits, c.dist}));
    }
}

TEST(Planner, MinimumTimesGoByCountsNotByUserUnits)
{
    PlanLimits limits = kLimits;
    limits.fVelScale = 1.002;
    // 1000 units are 1002 counts, just above LowLimitVel, so the ramps of 10 cycles are stretched
    // to 20. They cover 10 each, which leaves 80 cycles of cruise.
    EXPECT_EQ(ShapeOf(Plan({0, 1000, 0, 1e5, 1e5, 0, 1}, 100, limits)), (Shape{{0, 20}, {8, 80}, {1, 20}}));
}

TEST(Planner, RampsThatDoNotFitTheDistanceAreCut)
{
    // 7 counts are 1.24 cycles at the work speed, or 4.3 of braking at Dec; the minimum time makes that 7.5.
    const SpdPatt fastStart{16'648, 5'634, 0, 8'929, 763'891, 1, 2};
    // At the start speed one cycle would already cover 16.6 counts, so the ramp down to the work
    // speed is left out.
    EXPECT_EQ(ShapeOf(Plan(fastStart, 7)), (Shape{{8, 1}, {6, 9}}));

    // On the way to an end speed far out of reach: 50 counts take a second at Acc.
    EXPECT_EQ(ShapeOf(Plan({0, 1e4, 2e4, 100, 100, 0, 1}, 50, {})), (Shape{{0, 1000}}));
}

TEST(Planner, ARefusedMoveLeavesTheListAlone)
{
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    const SpdPatt good{0, 1000, 0, 1e4, 1e4, 0.5F, 2};
    ProfSectList list = Plan(good, 500);
    const Shape before = ShapeOf(list);

    for (const double dist : {0.0, -9e-8, 1e300, -kInfinity, std::nan("")})
        EXPECT_FALSE(ecmProf_PlanMove(kLimits, list, good, dist)) << dist;
    for (const auto field : {&SpdPatt::VIni, &SpdPatt::VWork, &SpdPatt::VEnd, &SpdPatt::Acc, &SpdPatt::Dec})
    {
        for (const double value : {-1.0, kInfinity, std::nan("")})
        {
            // A fresh copy each time, so that a single bad field is the only reason to refuse.
            SpdPatt bad = good;
            bad.*field = value;
            EXPECT_FALSE(ecmProf_PlanMove(kLimits, list, bad, 500));
        }
    }
    for (const double work : {0.0, 1e-300, 1e300})
        EXPECT_FALSE(ecmProf_PlanMove(kLimits, list, {0, work, 0, 1e4, 1e4, 0.5F, 2}, 500)) << work;
    // All the refused calls were given the same list, so a change made by one of them would show
    // here.
    EXPECT_EQ(ShapeOf(list), before);
}

TEST(Planner, HugeRatesAndFarTargetsArePlanned)
{
    // Doubling or squaring 1e308 overflows a double, so the planner must get by without an
    // infinite intermediate value spoiling the plan.
    EXPECT_TRUE(RunsSoundly({{0, 1e5, 0, 1e308, 1e308, 0.5F, 2}, kLimits, 7}));
    EXPECT_TRUE(RunsSoundly({{0, 1e5, 0, 1e308, 1e308, 0.5F, 2}, {}, 12'345}));
    // The ramps cover 50 each, and the remaining 1,999,999,900 at 0.1 per cycle need more cycles
    // than 32 bits can count.
    EXPECT_EQ(ShapeOf(Plan({0, 100, 0, 100, 100, 0, 1}, 2e9)),
              (Shape{{0, 1000}, {8, 19'999'999'000}, {1, 1000}}));
}

TEST(Planner, RandomMovesKeepTheInvariants)
{
    RandomMoves random(1);
    for (int i = Rounds(20'000); i > 0; --i)
        ASSERT_TRUE(RunsSoundly(random.NextWithin(i % 100 == 0 ? 60 : 1)));
}

// Too long to step through, so only the ends and the middle of each section are looked at.
TEST(Planner, ExtremeMovesAreSoundOrTakeDecades)
{
    RandomMoves random(2);
    for (int i = Rounds(20'000); i > 0; --i)
    {
        const MoveCase move = random.Next(30);
        ProfSectList list;
        if (!ecmProf_PlanMove(move.limits, list, move.patt, move.dist))
        {
            // Either the move takes decades, or a ramp to its speed would.
            const SpdPatt& patt = move.patt;
            // A rate of 0 stands for no ramp and so adds no time.
            const auto rampTime = [&](double rate) { return rate > 0 ? patt.VWork / rate : 0; };
            // 1e9 seconds are almost 32 years; a refusal of anything quicker is a failure.
            ASSERT_GT(std::max({move.QuickestSeconds(), rampTime(patt.Acc), rampTime(patt.Dec)}), 1e9)
                << move;
            continue;
        }
        double cycles = 0;
        double travelled = 0;
        for (const ProfSect& sect : SectionsOf(list))
        {
            // In a section of one cycle all three are cycle 1, so the samples never leave the
            // section.
            for (const int64_t cycle : {int64_t{1}, sect.nCycles / 2 + 1, sect.nCycles})
                ASSERT_LE(StepOf(sect, cycle, move), move.MaxStep()) << move;
            cycles += static_cast<double>(sect.nCycles);
            // Taken over the whole section in one call and with its sign, so the sum is compared
            // with the signed distance.
            travelled += ecmProf_SectDistCycles(sect, 0, sect.nCycles, kCycleSeconds, true);
        }
        ASSERT_NEAR(travelled, move.dist, 1e-9 * std::abs(move.dist)) << move;
        ASSERT_LE(cycles, move.MaxCycles() * (1 + 1e-6)) << move;
    }
}

} // namespace
} // namespace ravo::test
