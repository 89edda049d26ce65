// The speeds and rates with which an axis jogs and moves, in its user units per second (squared).
#pragma once

#include "ravoswecatengine.h"

#include <cstdint>

namespace ravo
{

struct SpdPatt
{
    double VIni = 0;
    double VWork = 0;
    double VEnd = 0;
    double Acc = 0;                        // 0: the speed rises in one step
    double Dec = 0;                        // 0: the speed falls in one step
    float fConstAccShare = 0;              // the part of an S-curve ramp that has no jerk: 1 - jerk ratio
    uint8_t SpdMode = RAVO_SPEED_CONSTANT; // one that is none of RAVO_SPEED_ builds no ramps
};

// Far beyond any drive, and low enough that no square or product in the planner overflows.
constexpr double kMaxSpeed = 1e18;

// Whether a jog or move may start with this pattern: a positive work speed, no speed or rate that is negative
// or not finite, and no speed above kMaxSpeed. The planner relies on it.
bool IsRunnablePattern(const SpdPatt& patt) noexcept;

} // namespace ravo
