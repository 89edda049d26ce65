/*
 * Builds the ramps and cruises of a speed profile and measures them. BuildRamp turns two speeds
 * and a rate into at most three sections on the stack, each with its fDist filled in; the list
 * functions then append them or write them over the tail of a list. The distance functions build a
 * throwaway ramp and measure it from a given speed to its end, so estimates and real profiles
 * share the same rounding to whole cycles.
 */
#include "motion/ramps.h"

#include "motion/cycle_time.h"
#include "motion/fuzzy_math.h"
#include "motion/speed_pattern.h"

#include <algorithm>
#include <cmath>

namespace ravo
{
namespace
{

// Accelerations and decelerations are built alike, and differ in what their sections are called.
struct RampTypes
{
    SectType linear;
    SectType first;
    SectType constant;
    SectType last;
};

constexpr RampTypes kAccTypes{SectType::LinearAcc, SectType::AccRising, SectType::AccConstant,
                              SectType::AccFalling};
constexpr RampTypes kDecTypes{SectType::LinearDec, SectType::DecFirst, SectType::DecConstant,
                              SectType::DecLast};

// The times and the acceleration of an S-curve are kept in single precision.
double Single(double x)
{
    return static_cast<float>(x);
}

// Only the durations are whole cycles. Jerk, accelerations and speeds come from the exact times, and a move
// makes up for the difference with its correction.
Ramp BuildRamp(const RampTypes& types, uint8_t type, double vFrom, double vTo, double rate, float r,
               int16_t dir)
{
    Ramp ramp;
    // An empty ramp stands for no ramp at all; going on would divide by a rate of about zero.
    if (IsNearZero(rate))
        return ramp;

    // A part that rounds to no cycles is dropped, and the false result keeps the caller from
    // advancing the speed for it. nCycles has to be set before the distance is measured.
    const auto add = [&](SectType sectType, double seconds, double v0, double a0, double jerk)
    {
        ProfSect sect{.fJerk = jerk, .fVel0 = v0, .fAcc0 = a0, .nDir = dir, .nType = sectType};
        sect.nCycles = ecmProf_Cycles(seconds);
        if (sect.nCycles == 0)
            return false;
        ecmProf_SectFullDist(sect, CycleSeconds());
        ramp.sects[ramp.count++] = sect;
        return true;
    };

    const double dv = vTo - vFrom;
    // The sign comes from the speeds alone, so callers may pass the rate with either sign and the
    // duration is never negative.
    const double acc = std::copysign(rate, dv);
    const double duration = dv / acc;
    if (type == RAVO_SPEED_TRAPEZOID)
        add(types.linear, duration, vFrom, acc, 0);
    if (type != RAVO_SPEED_S_CURVE)
        return ramp;

    // The share r of the duration runs at constant acceleration and the rest is split between the
    // two jerk parts. The duration stays that of a linear ramp, so the acceleration peaks above
    // the rate: from 0 to 100 at 100 with r = 0.6, t1 is 0.2, t2 is 0.8, the jerk 625 and the peak
    // 125. The speed passes 12.5 and 87.5 on its way to 100.
    const double share = r > 0 ? std::min<double>(r, 1) : 0;
    const double t1 = Single((1 - share) * duration / 2);
    const double t2 = Single(t1 + share * duration);
    const double jerk = t1 > 0 ? dv / (t1 * t2) : 0;
    // Holds if the first part is dropped, as with r = 1, where the constant part makes the whole
    // ramp at the plain rate.
    double a = Single(acc);
    double v = vFrom;
    if (add(types.first, t1, v, 0, jerk))
    {
        a = Single(t1 * jerk);
        v += types.first == SectType::AccRising ? jerk / 2 * (t1 * t1) : t1 * 0.5 * a;
    }
    if (add(types.constant, t2 - t1, v, a, 0))
        v += (t2 - t1) * a;
    add(types.last, Single(duration) - t2, v, a, -jerk);
    return ramp;
}

double Append(ProfSectList& list, const Ramp& ramp)
{
    double dist = 0;
    for (const ProfSect& sect : ramp)
    {
        // A section that the list did not take is left out of the sum.
        if (ProfSectList_AddSect(list, sect) != nullptr)
            dist += sect.fDist;
    }
    return dist;
}

// The last ramp of a short move is a deceleration by name even when it leads up to the end speed.
bool SlowsDown(const ProfSect& sect)
{
    // DecFirst starts with no acceleration, so only its jerk tells which way it leads.
    if (sect.nType == SectType::DecFirst)
        return sect.fJerk < 0;
    return sect.fAcc0 < 0 && (sect.nType == SectType::LinearDec || sect.nType == SectType::DecConstant ||
                              sect.nType == SectType::DecLast);
}

// The ramp is taken by value because measuring overwrites the fDist of a section.
double DistFromSpeed(Ramp ramp, bool rising, double vx)
{
    if (ramp.count == 0)
        return 0;

    // The last section that starts at or before vx.
    size_t index = ramp.count - 1;
    while (index > 0 && (rising ? ramp.sects[index].fVel0 > vx : ramp.sects[index].fVel0 < vx))
        --index;
    ProfSect& sect = ramp.sects[index];

    const double dt = CycleSeconds();
    const double passed = std::min(ecmProf_TimeToSpeed(sect, vx) / dt, static_cast<double>(sect.nCycles));
    // The passing time is cut down to a whole cycle, so the cycle in which vx is passed counts in
    // full. With 1 ms cycles, a linear ramp from 0 to 100 at 100 passes 50 at cycle 500 and has
    // 37.5 left. A vx before the ramp's start gives the whole ramp, one beyond its end gives 0.
    double dist =
        ecmProf_SectDistStore(sect, passed > 0 ? static_cast<int64_t>(passed) : 0, sect.nCycles, dt);
    while (++index < ramp.count)
        dist += ramp.sects[index].fDist;
    return dist;
}

} // namespace

double Ramp::Dist() const noexcept
{
    double dist = 0;
    for (const ProfSect& sect : *this)
        dist += sect.fDist;
    return dist;
}

Ramp ecmProf_BuildAccSects(uint8_t type, double vFrom, double vTo, double acc, float r, int16_t dir) noexcept
{
    return BuildRamp(kAccTypes, type, vFrom, vTo, acc, r, dir);
}

Ramp ecmProf_BuildDecSects(uint8_t type, double vEnd, double vStart, double dec, float r,
                           int16_t dir) noexcept
{
    return BuildRamp(kDecTypes, type, vStart, vEnd, dec, r, dir);
}

double ecmProf_AddAccSects(ProfSectList& list, uint8_t type, double vFrom, double vTo, double acc, float r,
                           int16_t dir) noexcept
{
    return Append(list, ecmProf_BuildAccSects(type, vFrom, vTo, acc, r, dir));
}

double ecmProf_AddDecSects(ProfSectList& list, uint8_t type, double vEnd, double vStart, double dec, float r,
                           int16_t dir) noexcept
{
    return Append(list, ecmProf_BuildDecSects(type, vEnd, vStart, dec, r, dir));
}

double ecmProf_ReplaceWithDecSects(ProfSectList& list, uint8_t type, double vEnd, double vStart, double dec,
                                   float r, int16_t dir) noexcept
{
    const Ramp ramp = ecmProf_BuildDecSects(type, vEnd, vStart, dec, r, dir);
    const uint32_t length = List_CountNodes(list.List);
    // Checked before anything is written: a refusal returns 0 and leaves both sections and cursor
    // alone.
    if (ramp.count == 0 || length < ramp.count)
        return 0;

    // The ramp takes the place of as many sections at the end, and the cursor goes to its first:
    // with 7 sections and a ramp of 3, the first 4 stay.
    ProfSectNode* node = ProfSectList_NodeAt(list, length - ramp.count);
    ProfSectList_SetCursor(list, node);
    for (const ProfSect& sect : ramp)
    {
        *node->data = sect;
        node = node->next;
    }
    return ramp.Dist();
}

ProfSect ecmProf_BuildConstSect(double v, int16_t dir, int64_t cycles) noexcept
{
    const double dist =
        cycles == kEndlessCycles ? kEndlessDist : std::abs(v * static_cast<double>(cycles) * CycleSeconds());
    return {.fVel0 = v, .fDist = dist, .nCycles = cycles, .nDir = dir, .nType = SectType::ConstantSpeed};
}

bool ecmProf_AddConstSect(ProfSectList& list, double v, int16_t dir, double seconds) noexcept
{
    if (seconds <= 0 && IsNearZero(seconds))
        return false;
    // A negative time asks for an endless cruise. A positive one too short for a cycle adds
    // nothing and still counts as success.
    const int64_t cycles = seconds < 0 ? kEndlessCycles : ecmProf_Cycles(seconds);
    return cycles == 0 || ProfSectList_AddSect(list, ecmProf_BuildConstSect(v, dir, cycles)) != nullptr;
}

double ecmProf_AccDistToSpeed(uint8_t type, double vFrom, double vTo, double acc, float r, double vx) noexcept
{
    return DistFromSpeed(ecmProf_BuildAccSects(type, vFrom, vTo, acc, r, 1), true, vx);
}

double ecmProf_DecDistToSpeed(uint8_t type, double vEnd, double vStart, double dec, float r,
                              double vx) noexcept
{
    return DistFromSpeed(ecmProf_BuildDecSects(type, vEnd, vStart, dec, r, 1), false, vx);
}

double ecmProf_StageDist(uint8_t type, double a, double b, double rate, float r, double vx) noexcept
{
    // Equal speeds go the deceleration way and give an empty ramp, so 0. A vx equal to the
    // starting speed a measures the whole stage.
    return b <= a ? ecmProf_DecDistToSpeed(type, b, a, rate, r, vx)
                  : ecmProf_AccDistToSpeed(type, a, b, rate, r, vx);
}

bool ecmProf_IsInFinalDecel(const ProfSectList& list) noexcept
{
    const ProfSectNode* node = ProfSectList_GetCursor(list);
    if (node == nullptr || !SlowsDown(*node->data))
        return false;

    // Counting what is left would not do: a cruise may follow the fall from VIni to a lower work speed.
    for (; node->next != nullptr; node = node->next)
    {
        const SectType type = node->data->nType;
        const ProfSect& next = *node->next->data;
        // The types of one S-curve deceleration ascend, so a type that does not rise means another
        // ramp follows. A linear deceleration is complete in itself and must be the last section.
        if (type == SectType::LinearDec || next.nType <= type || !SlowsDown(next))
            return false;
    }
    return true;
}

} // namespace ravo
