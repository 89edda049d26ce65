// Random jogs, moves and stops through the executor, judged by the targets that the drive gets.
#include "tests/motion/core_rig.h"
#include "tests/motion/random_moves.h"

#include <gtest/gtest.h>

namespace ravo::test
{
namespace
{

enum class Ending
{
    None,
    StopAtOnce,
    Decelerate,
    SoftLimit // decelerates from inside the cycle
};

struct Trial
{
    MoveCase move;
    bool jog;
    bool absolute;
    Ending ending;
    double endingAt; // as a share of the move's time, or of its distance for a soft limit
};

class RandomMotion : public testing::Test
{
protected:
    void Begin(const Trial& trial)
    {
        const MoveCase& move = trial.move;
        AxisParam& param = rig.Param(0);
        param.MinAccTime = move.limits.MinAccTime;
        param.MinDecTime = move.limits.MinDecTime;
        param.LowLimitVel = move.limits.LowLimitVel;
        param.nSwlEnable = trial.ending == Ending::SoftLimit;
        param.PosLimit = axis.fCmdPos + trial.endingAt * std::abs(move.dist);
        param.NegLimit = axis.fCmdPos - trial.endingAt * std::abs(move.dist);
        ecmAx_SetMioProp(kNet, 0, RAVO_MIO_DECEL_ON_SOFT_LIMIT, 1);
        ecmAx_ClearError(kNet, 0);

        const double value = trial.absolute ? axis.fCmdPos + move.dist : move.dist;
        ASSERT_EQ(trial.jog ? ecmMot_StartJog(kNet, 0, move.patt, move.dist > 0 ? 1 : -1)
                            : ecmMot_StartMove(kNet, 0, move.patt, value, trial.absolute),
                  0);
    }

    // One cycle, in which the command position and the drive's target go forwards, and not too far.
    void Step(const MoveCase& move, bool stopped)
    {
        const double position = axis.fCmdPos;
        const auto target = static_cast<uint32_t>(rig.Target(0));
        rig.Cycle();

        const double sign = std::copysign(1.0, move.dist);
        stepBefore = std::exchange(step, sign * (axis.fCmdPos - position));
        const double counts = sign * static_cast<int32_t>(static_cast<uint32_t>(rig.Target(0)) - target);

        // A stop that comes to rest within a count of the move's end finishes the move.
        const double maxStep = move.MaxStep() + (stopped && axis.nMode == AxisMode::Idle ? 1 : kRounding);
        ASSERT_TRUE(step >= 0 && step <= maxStep) << "a step of " << step;
        ASSERT_TRUE(counts >= 0 && std::abs(counts - step) <= 1 + kRounding)
            << counts << " counts for " << step;
    }

    void Run(const Trial& trial)
    {
        const MoveCase& move = trial.move;
        const double end = axis.fCmdPos + move.dist;
        const auto stopCycle = static_cast<int>(trial.endingAt * move.QuickestSeconds() / kCycleSeconds);
        ASSERT_NO_FATAL_FAILURE(Begin(trial));

        step = 0;
        bool stopped = false;
        double deadline = trial.jog ? HUGE_VAL : move.MaxCycles();
        for (int cycle = 0; axis.nMode != AxisMode::Idle; ++cycle)
        {
            const bool commanded = cycle == stopCycle &&
                                   (trial.ending == Ending::StopAtOnce || trial.ending == Ending::Decelerate);
            if (commanded)
                ecmMot_StopCmd(kNet, 0, trial.ending == Ending::StopAtOnce);
            if (!stopped && (commanded || axis.nStopReason != 0))
            {
                // Inside the cycle a stop starts from the speed of the cycle before. A move that is about to
                // end anyway may run on to its end.
                const double speed = std::max(step, stepBefore) / kCycleSeconds;
                const double braking = move.patt.Dec > 0 ? speed / move.patt.Dec / kCycleSeconds : 0;
                deadline = trial.ending == Ending::StopAtOnce
                               ? cycle
                               : std::max(trial.jog ? 0 : deadline, cycle + braking + 2);
                stopped = true;
            }
            ASSERT_LE(cycle, deadline) << "it does not end";
            Step(move, stopped);
            if (HasFatalFailure())
                FAIL() << "in cycle " << cycle;
        }

        if (!stopped && axis.nStopReason == 0)
        {
            ASSERT_EQ(axis.fCmdPos, end);
            ASSERT_LT(std::abs(std::remainder(rig.Target(0) - end, 0x1p32)), 1);
        }
        ASSERT_TRUE(trial.jog || (end - axis.fCmdPos) * move.dist >= 0) << "beyond its end";
        Step(move, stopped);
        ASSERT_EQ(step, 0);
    }

    static constexpr double kRounding = 1e-3; // of a position that has summed up thousands of steps

    CoreRig rig{1};
    AxisState& axis = CoreRig::State(0);
    double step = 0;
    double stepBefore = 0;
};

TEST_F(RandomMotion, EndsOnItsTargetForwardsAndWithoutJumps)
{
    // The wandering axis crosses the wrap of the drive's counter again and again.
    ASSERT_EQ(ecmMot_StartMove(kNet, 0, {.VWork = 1e9}, 2'147'483'000, true), 0);
    rig.RunToRest(0);

    RandomMoves random(3);
    for (int i = Rounds(4000); i > 0;)
    {
        Trial trial{random.NextWithin(i % 100 == 0 ? 30 : 1), random.OneIn(8), random.OneIn(2), Ending::None,
                    random.Fraction()};
        const SpdPatt& patt = trial.move.patt;
        if (trial.jog || random.OneIn(2))
            trial.ending = random.OneIn(5)   ? Ending::StopAtOnce
                           : random.OneIn(2) ? Ending::Decelerate
                                             : Ending::SoftLimit;

        // A jog has no end to cut a long stop short.
        if (trial.jog && patt.Dec > 0 && std::max(patt.VIni, patt.VWork) > 2 * patt.Dec)
            continue;
        Run(trial);
        ASSERT_FALSE(HasFatalFailure()) << (trial.jog ? "jog, " : "") << trial.move << ", ending "
                                        << static_cast<int>(trial.ending) << " at " << trial.endingAt;
        --i;
    }
}

// Far from 0 every step is rounded, and on a long cruise always the same way.
TEST_F(RandomMotion, TheRoundingOfALongMoveDoesNotLeaveItShort)
{
    RandomMoves random(4);
    for (int i = 0; i < 10; ++i)
    {
        ecmAx_SetCmdPosition(kNet, 0, RAVO_COUNTER_COMMAND, 1e12);
        const double speed = 1000 * (1 + random.Fraction());
        const SpdPatt trapezoid{.VWork = speed, .Acc = 1e4, .Dec = 1e4, .SpdMode = 1};
        ASSERT_EQ(ecmMot_StartMove(kNet, 0, trapezoid, 200'000, false), 0);
        while (axis.nMode != AxisMode::Idle)
            ecmMot_ProfileStep(kNet, axis);
        EXPECT_EQ(axis.fCmdPos - 1e12, 200'000) << "at the speed " << speed;
    }
}

} // namespace
} // namespace ravo::test
