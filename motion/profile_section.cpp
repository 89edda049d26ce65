/*
 * Evaluates a section's polynomial as distance and speed, and solves it for time. Stepping and
 * measuring both end in ecmProf_SectDist; the cycle versions only scale cycle numbers by dt. fDist
 * must be stored before a correction can act, so the storing functions measure without one.
 */
#include "motion/profile_section.h"

#include "motion/cycle_time.h"
#include "motion/fuzzy_math.h"

#include <algorithm>
#include <cmath>

namespace ravo
{
namespace
{

bool HasJerk(SectType type)
{
    return type == SectType::AccRising || type == SectType::AccFalling || type == SectType::DecFirst ||
           type == SectType::DecLast;
}

} // namespace

int64_t ecmProf_Cycles(double seconds) noexcept
{
    const double cycles = seconds / CycleSeconds() + 0.5;
    // Compared before the cast, as converting a double beyond the integer's range is undefined.
    // With 1 ms cycles, 2.6 ms becomes 3.1 and gives 3; 0.4 ms becomes 0.9 and gives 0.
    if (cycles >= static_cast<double>(kMaxCycles))
        return kMaxCycles;
    return cycles >= 1 ? static_cast<int64_t>(cycles) : 0;
}

double ecmProf_SectDist(const ProfSect& sect, double ta, double tb, bool corr, double* vOut) noexcept
{
    double d = (tb - ta) * sect.fVel0;
    double v = sect.fVel0;
    if (sect.nType != SectType::ConstantSpeed)
    {
        d += 0.5 * sect.fAcc0 * (tb * tb - ta * ta);
        v += sect.fAcc0 * tb;
    }
    if (HasJerk(sect.nType))
    {
        d += sect.fJerk / 6 * (tb * tb * tb - ta * ta * ta);
        v += 0.5 * sect.fJerk * (tb * tb);
    }
    // A step takes the same share of fCorr as it has of fDist. The speed is left uncorrected.
    if (corr && sect.fDist > 0)
        d += sect.fCorr * d / sect.fDist;

    // A ramp to rest ends a hair below zero when its time or its acceleration was rounded up.
    if (vOut != nullptr)
        *vOut = sect.nDir * std::max(v, 0.0);
    return sect.nDir * std::max(d, 0.0);
}

double ecmProf_SectDistCycles(const ProfSect& sect, int64_t from, int64_t to, double dt, bool corr,
                              double* vOut) noexcept
{
    if (to < 1)
        return 0;
    return ecmProf_SectDist(sect, static_cast<double>(from) * dt, static_cast<double>(to) * dt, corr, vOut);
}

double ecmProf_SectDistStore(ProfSect& sect, int64_t from, int64_t to, double dt) noexcept
{
    sect.fDist = std::abs(ecmProf_SectDistCycles(sect, from, to, dt, false));
    return sect.fDist;
}

double ecmProf_SectFullDist(ProfSect& sect, double dt) noexcept
{
    return sect.nCycles == kEndlessCycles ? 0 : ecmProf_SectDistStore(sect, 0, sect.nCycles, dt);
}

double ecmProf_TimeToSpeed(const ProfSect& sect, double vx) noexcept
{
    if (!HasJerk(sect.nType))
        return (vx - sect.fVel0) / sect.fAcc0;

    // A speed that the section just misses is taken where it comes closest.
    const double root =
        std::sqrt(std::max(sect.fAcc0 * sect.fAcc0 - 2 * sect.fJerk * (sect.fVel0 - vx), 0.0));
    const double first = (-sect.fAcc0 - root) / sect.fJerk;
    const double second = (-sect.fAcc0 + root) / sect.fJerk;
    // The speed is a parabola in time and passes vx twice. An opening part turns at its start, so
    // the later root counts; a closing part turns at its end, so the earlier does. From speed 4
    // with acceleration 4 and jerk -2, speed 7 has roots 3 and 1, and 1 is taken.
    const bool opensRamp = sect.nType == SectType::AccRising || sect.nType == SectType::DecFirst;
    return opensRamp ? std::max(first, second) : std::min(first, second);
}

double ecmProf_AccelForDist(double vFrom, double t, double s) noexcept
{
    return IsNearZero(t) ? 0 : 2 * (s - vFrom * t) / (t * t);
}

} // namespace ravo
