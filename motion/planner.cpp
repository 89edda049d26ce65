#include "motion/planner.h"

#include "motion/cycle_time.h"
#include "motion/fuzzy_math.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>

namespace ravo
{
namespace
{

constexpr double kPeakScale = 10'000;      // CalcPeakSpeed works in units this much larger
constexpr double kShortestRampTime = 1e-3; // minimum times up to this leave a rate alone
constexpr double kMaxStepFactor = 1.5;     // what rounding to whole cycles can add to a move of one cycle
constexpr double kMaxTimeFactor = 1.25;    // room for the peak factor
constexpr double kRoundingCycles = 4;      // what rounding can add to the seven sections of a move
constexpr double kMaxSqueeze = 1000;       // a correction that takes away more drowns the steps in rounding
constexpr double kInstantRate = 1e30;      // reaches kMaxSpeed in no time

// A move while it is being planned: on the stack, so that it can be judged before any of it is used.
class Profile
{
public:
    double decelDist = 0;

    void Add(const ProfSect& sect) { m_sects[m_count++] = sect; }

    double Add(const Ramp& ramp)
    {
        for (const ProfSect& sect : ramp)
            Add(sect);
        return ramp.Dist();
    }

    std::span<const ProfSect> Sects() const { return {m_sects.data(), m_count}; }

    // Whole cycles never cover the distance exactly. Every section takes its share of the difference.
    void CorrectTo(double dist)
    {
        double sum = 0;
        for (const ProfSect& sect : Sects())
            sum += sect.fDist;
        if (sum <= 0)
            return;
        for (ProfSect& sect : std::span(m_sects.data(), m_count))
            sect.fCorr = (dist - sum) * sect.fDist / sum;

        // After a stop sensor's edge the cruise ends once this much is left: it must not overstate the ramp.
        decelDist = std::min(decelDist, decelDist * dist / sum);
    }

private:
    std::array<ProfSect, 7> m_sects;
    size_t m_count = 0;
};

enum class Stage
{
    None,
    Rise,
    Fall
};

Stage StageOf(const SpdPatt& patt, double outerSpeed, bool rises)
{
    if (patt.SpdMode == RAVO_SPEED_CONSTANT || ecmMath_FuzzyEq(outerSpeed, patt.VWork) ||
        IsNearZero(rises ? patt.Acc : patt.Dec))
        return Stage::None;
    return rises ? Stage::Rise : Stage::Fall;
}

bool MinTimesApply(const PlanLimits& limits, double speed)
{
    return std::abs(speed * limits.fVelScale) >= limits.LowLimitVel + 1.0;
}

// Lowers the peak speed and the rates until neither ramp is quicker than the axis allows.
void ApplyMinTimes(const PlanLimits& limits, double dist, double& peak, SpdPatt& patt)
{
    double accTime = IsNearZero(patt.Acc) ? 0 : peak / patt.Acc;
    double decTime = IsNearZero(patt.Dec) ? 0 : peak / patt.Dec;
    if (!MinTimesApply(limits, peak) || !(limits.MinAccTime > accTime || limits.MinDecTime > decTime))
        return;
    accTime = std::max<double>(accTime, limits.MinAccTime);
    decTime = std::max<double>(decTime, limits.MinDecTime);
    if (accTime + decTime <= kShortestRampTime)
        return;

    peak = std::min(peak, 2 * dist / (accTime + decTime) * limits.fPeakFactor);
    if (accTime > kShortestRampTime)
        patt.Acc = peak / accTime;
    if (decTime > kShortestRampTime)
        patt.Dec = peak / decTime;
}

// The move as the pattern has it: from VIni to the peak speed, a cruise, and on to VEnd.
Profile PlanByPattern(const PlanLimits& limits, SpdPatt patt, double dist, int16_t dir)
{
    const double dt = CycleSeconds();
    const uint8_t mode = patt.SpdMode;
    const float r = patt.fConstAccShare;
    const Stage first = StageOf(patt, patt.VIni, patt.VWork > patt.VIni);
    const Stage last = StageOf(patt, patt.VEnd, patt.VEnd >= patt.VWork);

    double peak = patt.VWork;
    if (first != Stage::None || last != Stage::None)
    {
        peak = ecmProf_CalcPeakSpeed(dist, patt, patt.VIni, limits.fPeakFactor).speed;
        ApplyMinTimes(limits, dist, peak, patt);
    }

    // The first ramp runs at Acc even when it leads down.
    Profile profile;
    double firstDist = 0;
    if (first == Stage::Rise)
        firstDist = profile.Add(ecmProf_BuildAccSects(mode, patt.VIni, peak, patt.Acc, r, dir));
    else if (first == Stage::Fall)
        firstDist = profile.Add(ecmProf_BuildDecSects(mode, peak, patt.VIni, patt.Acc, r, dir));

    const double lastEstimate =
        last == Stage::None ? 0 : ecmProf_StageDist(mode, peak, patt.VEnd, patt.Dec, r, peak);
    const int64_t cruiseCycles = peak > 0 ? ecmProf_Cycles((dist - (firstDist + lastEstimate)) / peak) : 0;
    const double cruiseDist = peak * (static_cast<double>(cruiseCycles) * dt);
    if (!IsNearZero(cruiseDist))
        profile.Add(ecmProf_BuildConstSect(peak, dir, cruiseCycles));

    // The last ramp takes its rate from the distance that is left, not from the pattern.
    const double left = dist - (cruiseDist + firstDist);
    if (last != Stage::None && left >= kEpsilon)
    {
        const double rate = (patt.VEnd - peak) * (patt.VEnd + peak) / (2 * left);
        if (last == Stage::Rise)
            profile.Add(ecmProf_BuildAccSects(mode, peak, patt.VEnd, rate, r, dir));
        else
            profile.decelDist = profile.Add(ecmProf_BuildDecSects(mode, patt.VEnd, peak, rate, r, dir));
    }

    if (profile.Sects().empty())
        profile.Add(ecmProf_BuildConstSect(dist / dt, dir, 1));
    profile.CorrectTo(dist);
    return profile;
}

// The quickest way over a distance within the work speed and two rates. Where the distance is too short to
// get from the initial to the end speed, the higher of them gives way.
struct Trapezoid
{
    Trapezoid(const SpdPatt& patt, double accRate, double decRate, double distance)
        : acc(accRate), dec(decRate), dist(distance)
    {
        vStart = std::min({patt.VIni, patt.VWork, std::sqrt(patt.VEnd * patt.VEnd + 2 * dec * dist)});
        vEnd = std::min({patt.VEnd, patt.VWork, std::sqrt(vStart * vStart + 2 * acc * dist)});
        const double meeting = (2 * dist + vStart * vStart / acc + vEnd * vEnd / dec) / (1 / acc + 1 / dec);
        vPeak = std::max({std::min(patt.VWork, std::sqrt(meeting)), vStart, vEnd});
    }

    double RiseTime() const { return (vPeak - vStart) / acc; }
    double FallTime() const { return (vPeak - vEnd) / dec; }

    double Duration() const
    {
        return (dist + RiseTime() * (vPeak - vStart) / 2 + FallTime() * (vPeak - vEnd) / 2) / vPeak;
    }

    double acc;
    double dec;
    double dist;
    double vStart;
    double vPeak;
    double vEnd;
};

Trapezoid QuickestMove(const SpdPatt& patt, double dist)
{
    const bool hasRamps = patt.SpdMode == RAVO_SPEED_TRAPEZOID || patt.SpdMode == RAVO_SPEED_S_CURVE;
    const auto usable = [&](double rate)
    { return hasRamps && !IsNearZero(rate) ? std::min(rate, kInstantRate) : kInstantRate; };
    return {patt, usable(patt.Acc), usable(patt.Dec), dist};
}

// Time that the minimum times may add to a move.
double MinTimesAllowance(const PlanLimits& limits, const SpdPatt& patt)
{
    return MinTimesApply(limits, patt.VWork)
               ? std::max(0.0F, limits.MinAccTime) + std::max(0.0F, limits.MinDecTime)
               : 0;
}

// A ramp whose parts are whole cycles exactly, so that it ends on its second speed.
Ramp BuildExactRamp(const SpdPatt& patt, double vFrom, double vTo, double seconds, int16_t dir)
{
    const auto cycles = static_cast<double>(ecmProf_Cycles(seconds));
    if (cycles == 0)
        return {};
    const double jerkShare = patt.fConstAccShare > 0 ? std::max(0.0, 1.0 - patt.fConstAccShare) : 1;
    const auto r = static_cast<float>(1 - 2 * std::floor(jerkShare * cycles / 2) / cycles);
    const double rate = (vTo - vFrom) / (cycles * CycleSeconds());
    return vTo > vFrom ? ecmProf_BuildAccSects(patt.SpdMode, vFrom, vTo, rate, r, dir)
                       : ecmProf_BuildDecSects(patt.SpdMode, vTo, vFrom, rate, r, dir);
}

// The move cut to its distance. The cruise is rounded up, so the correction can only slow it down.
Profile PlanToFit(const PlanLimits& limits, const SpdPatt& patt, double dist, int16_t dir)
{
    Trapezoid fit = QuickestMove(patt, dist);
    if (patt.SpdMode != RAVO_SPEED_CONSTANT && MinTimesApply(limits, fit.vPeak))
    {
        const auto slowed = [&](double rate, double minTime)
        { return minTime > kShortestRampTime ? std::min(rate, fit.vPeak / minTime) : rate; };
        fit = {patt, slowed(fit.acc, limits.MinAccTime), slowed(fit.dec, limits.MinDecTime), dist};
    }

    const Ramp rise = BuildExactRamp(patt, fit.vStart, fit.vPeak, fit.RiseTime(), dir);
    const Ramp fall = BuildExactRamp(patt, fit.vPeak, fit.vEnd, fit.FallTime(), dir);
    const double cruiseCycles = std::ceil((dist - rise.Dist() - fall.Dist()) / fit.vPeak / CycleSeconds());

    Profile profile;
    profile.Add(rise);
    if (cruiseCycles > 0)
    {
        const auto cycles = static_cast<int64_t>(std::min(cruiseCycles, static_cast<double>(kMaxCycles)));
        profile.Add(ecmProf_BuildConstSect(std::min(fit.vPeak, dist / CycleSeconds()), dir, cycles));
    }
    profile.decelDist = profile.Add(fall);
    profile.CorrectTo(dist);
    return profile;
}

// Written so that a profile with a NaN anywhere fails.
bool KeepsPromises(const Profile& profile, const PlanLimits& limits, const SpdPatt& patt, double dist)
{
    const double dt = CycleSeconds();
    const double maxStep = kMaxStepFactor * std::max({patt.VIni, patt.VWork, patt.VEnd}) * dt;
    const double maxTime =
        kMaxTimeFactor * (QuickestMove(patt, dist).Duration() + MinTimesAllowance(limits, patt));

    int64_t cycles = 0;
    double covered = 0;
    for (const ProfSect& sect : profile.Sects())
    {
        // The speed only rises or only falls within a section, so its largest step is at one of its ends.
        for (const int64_t cycle : {int64_t{1}, sect.nCycles})
        {
            if (!(std::abs(ecmProf_SectDistCycles(sect, cycle - 1, cycle, dt, true)) <= maxStep))
                return false;
        }
        cycles += sect.nCycles;
        covered += sect.fDist;
    }
    return covered > 0 && covered <= kMaxSqueeze * dist && cycles < kMaxCycles &&
           static_cast<double>(cycles) <= maxTime / dt + kRoundingCycles;
}

// All of the profile or none of it.
bool AppendWhole(ProfSectList& list, const Profile& profile)
{
    ProfSectNode* const cursor = list.pCursor;
    ProfSectNode* const tail = list.List.tail;
    const bool freePending = list.bFreePending;
    for (const ProfSect& sect : profile.Sects())
    {
        if (ProfSectList_AddSect(list, sect) != nullptr)
            continue;
        while (list.List.tail != tail)
            list.List.Unlink(list.List.tail);
        list.pCursor = cursor;
        list.bFreePending = freePending;
        return false;
    }
    return true;
}

} // namespace

PeakSpeed ecmProf_CalcPeakSpeed(double dist, const SpdPatt& patt, double vMin, double k) noexcept
{
    dist = std::abs(dist);
    if (IsNearZero(dist))
        return {vMin, false};
    if (patt.VWork < patt.VIni || patt.VWork < patt.VEnd)
        return {patt.VWork, true};

    const float r = patt.fConstAccShare;
    const double accDist = ecmProf_StageDist(patt.SpdMode, patt.VIni, patt.VWork, patt.Acc, r, vMin);
    const double decDist = ecmProf_StageDist(patt.SpdMode, patt.VWork, patt.VEnd, patt.Dec, r, patt.VWork);
    if (accDist + decDist <= dist * k)
        return {patt.VWork, false};

    const double d = dist / kPeakScale;
    const double vi = patt.VIni / kPeakScale;
    const double ve = patt.VEnd / kPeakScale;
    const double a = patt.Acc / kPeakScale;
    const double b = patt.Dec / kPeakScale;
    double peak = patt.VWork / kPeakScale;
    if (!IsNearZero(a) && !IsNearZero(b))
        peak = std::sqrt(2 * a * b / (a + b) * (vi * vi / (2 * a) + d + ve * ve / (2 * b)));
    else if (!IsNearZero(b))
        peak = std::sqrt(2 * b * d + ve * ve);
    else if (!IsNearZero(a))
        peak = std::sqrt(2 * a * d + vi * vi);
    return {std::max(peak * kPeakScale * k, vMin), true};
}

std::optional<double> ecmProf_PlanMove(const PlanLimits& limits, ProfSectList& list, const SpdPatt& patt,
                                       double dist) noexcept
{
    if (IsNearZero(dist) || !std::isfinite(dist) || !IsRunnablePattern(patt))
        return std::nullopt;
    const int16_t dir = dist > 0 ? 1 : -1;
    dist = std::abs(dist);

    // A pattern's ramps need not fit a short distance: squeezed into it they crawl, and rounded away they
    // leave one great step.
    Profile profile = PlanByPattern(limits, patt, dist, dir);
    if (!KeepsPromises(profile, limits, patt, dist))
    {
        profile = PlanToFit(limits, patt, dist, dir);
        if (!KeepsPromises(profile, limits, patt, dist))
            return std::nullopt;
    }
    if (!AppendWhole(list, profile))
        return std::nullopt;
    return profile.decelDist;
}

} // namespace ravo
