// Seeded random moves, and the limits that every one of them must keep. A seed always gives the same moves.
#pragma once

#include "motion/planner.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <random>

namespace ravo::test
{

constexpr double kCycleSeconds = 0.001;

// RAVO_TEST_ROUNDS=100 makes a long run of the random tests.
inline int Rounds(int cases)
{
    const char* factor = std::getenv("RAVO_TEST_ROUNDS");
    return factor != nullptr ? cases * std::atoi(factor) : cases;
}

struct MoveCase
{
    SpdPatt patt;
    PlanLimits limits;
    double dist;

    double MaxStep() const { return 1.5 * std::max({patt.VIni, patt.VWork, patt.VEnd}) * kCycleSeconds; }

    // The time of the quickest move that the speeds and rates allow, with its peak speed found by bisection.
    double QuickestSeconds() const
    {
        const double from = std::min(patt.VIni, patt.VWork);
        const double to = std::min(patt.VEnd, patt.VWork);
        const auto rampTime = [&](double peak, double outer, double rate)
        { return patt.SpdMode == 0 || rate < 1e-7 ? 0 : std::max(0.0, peak - outer) / rate; };
        const auto rampsDist = [&](double peak) {
            return (rampTime(peak, from, patt.Acc) * (peak + from) +
                    rampTime(peak, to, patt.Dec) * (peak + to)) /
                   2;
        };

        double peak = patt.VWork;
        while (rampsDist(peak / 2) > std::abs(dist))
            peak /= 2;
        double low = peak / 2;
        for (int i = 0; i < 60; ++i)
            (rampsDist((low + peak) / 2) > std::abs(dist) ? peak : low) = (low + peak) / 2;
        return rampTime(low, from, patt.Acc) + rampTime(low, to, patt.Dec) +
               (std::abs(dist) - rampsDist(low)) / low;
    }

    double MaxCycles() const
    {
        return 1.25 * (QuickestSeconds() + limits.MinAccTime + limits.MinDecTime) / kCycleSeconds + 5;
    }
};

inline std::ostream& operator<<(std::ostream& out, const MoveCase& move)
{
    const SpdPatt& p = move.patt;
    out.precision(17);
    return out << "distance " << move.dist << ", mode " << +p.SpdMode << ", speeds " << p.VIni << ' '
               << p.VWork << ' ' << p.VEnd << ", rates " << p.Acc << ' ' << p.Dec << ", share "
               << p.fConstAccShare << ", minimum times " << move.limits.MinAccTime << ' '
               << move.limits.MinDecTime << " above " << move.limits.LowLimitVel;
}

class RandomMoves
{
public:
    explicit RandomMoves(uint32_t seed) : m_engine(seed) {}

    double Fraction() { return static_cast<double>(m_engine()) / 4294967296.0; }
    bool OneIn(uint32_t n) { return m_engine() % n == 0; }

    // From 2^low to 2^high, every octave as likely as any other. Half of those above 1 are whole numbers.
    double Magnitude(int low, int high)
    {
        const int exponent = low + static_cast<int>(m_engine() % static_cast<uint32_t>(high - low));
        const double value = std::ldexp(1 + Fraction(), exponent);
        return value > 1 && OneIn(2) ? std::floor(value) : value;
    }

    // `spread` widens every range by so many octaves on both sides.
    MoveCase Next(int spread = 0)
    {
        MoveCase move{};
        SpdPatt& patt = move.patt;
        patt.SpdMode = OneIn(10) ? 0 : OneIn(3) ? 1 : 2;
        patt.VWork = Magnitude(4 - spread, 23 + spread);
        for (double* speed : {&patt.VIni, &patt.VEnd})
            *speed = OneIn(2) ? 0 : OneIn(8) ? patt.VWork : patt.VWork * Magnitude(-6 - spread, 3);
        for (double* rate : {&patt.Acc, &patt.Dec})
            *rate = OneIn(12) ? 0 : Magnitude(7 - spread, 30 + spread);
        patt.fConstAccShare = OneIn(6) ? 0 : OneIn(5) ? 1 : static_cast<float>(Fraction());

        move.limits = {.fPeakFactor = 0.95F, .MinAccTime = 0.02F, .MinDecTime = 0.02F, .LowLimitVel = 1000};
        if (OneIn(2))
        {
            for (float* seconds : {&move.limits.MinAccTime, &move.limits.MinDecTime})
                *seconds = OneIn(2) ? 0 : static_cast<float>(Magnitude(-12, 0));
            move.limits.LowLimitVel = static_cast<uint32_t>(Magnitude(-2, 16));
        }
        move.dist = Magnitude(std::max(-2 - spread, -23), 22 + spread);
        if (OneIn(2))
            move.dist = -move.dist;
        return move;
    }

    // The next move that can be done within so many seconds.
    MoveCase NextWithin(double seconds)
    {
        for (;;)
        {
            const MoveCase move = Next();
            if (move.QuickestSeconds() <= seconds)
                return move;
        }
    }

private:
    std::mt19937 m_engine;
};

} // namespace ravo::test
