// Plans a position move: a first ramp, a cruise and a last ramp, in whole cycles that add up to the distance.
// All of it is worked out at the start, so that a cycle only evaluates one polynomial.
//
// Every plan keeps three promises: no step goes backwards, no step exceeds 1.5 times the pattern's highest
// speed, and the move takes little longer than its speeds, rates and minimum times imply. Only the four basic
// operations and the square root are used, so every build plans the same bits.
#pragma once

#include "motion/ramps.h"
#include "motion/section_list.h"
#include "motion/speed_pattern.h"

#include <cstdint>
#include <optional>

namespace ravo
{

// What the planner needs to know of an axis, from its state, its parameters and its drive.
struct PlanLimits
{
    double fPeakFactor = 1; // a move too short for its work speed peaks at this share of what it could reach
    float MinAccTime = 0;   // seconds from rest to the peak speed
    float MinDecTime = 0;   // and back
    uint32_t LowLimitVel = 0; // counts per second up to which the minimum times do not apply
    double fVelScale = 1;     // counts per user speed unit
};

struct PeakSpeed
{
    double speed;
    bool limited; // false when there is room for the work speed, or no distance at all
};

// The highest speed to use on a distance: k times what the rates allow, and no less than vMin.
PeakSpeed ecmProf_CalcPeakSpeed(double dist, const SpdPatt& patt, double vMin, double k) noexcept;

// Appends the profile of a move by the signed distance `dist` and gives the job's fDecelDist: the distance of
// the final deceleration, or 0. Gives nothing, and leaves the list as it was, for a distance near zero or not
// finite, a pattern that is not runnable, a move that would outlast kMaxCycles, and without memory. To keep a
// running job when its successor is refused, plan into a list of your own and move that into the job.
std::optional<double> ecmProf_PlanMove(const PlanLimits& limits, ProfSectList& list, const SpdPatt& patt,
                                       double dist) noexcept;

} // namespace ravo
