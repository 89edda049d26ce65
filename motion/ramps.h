// The stages that jogs, moves and stops are made of: ramps between two speeds, and constant speed.
//
// `type` is a pattern's SpdMode, `r` its fConstAccShare and `dir` +1 or -1. Speeds are magnitudes. A ramp
// always leads from its first speed to its second, whatever the sign of its rate. A rate near zero, a type
// that is neither trapezoid nor S-curve, and a part shorter than half a cycle build no section.
#pragma once

#include "motion/profile_section.h"
#include "motion/section_list.h"

#include <array>
#include <cstdint>

namespace ravo
{

// The sections of one ramp, each with its fDist.
struct Ramp
{
    std::array<ProfSect, 3> sects;
    uint16_t count = 0;

    const ProfSect* begin() const noexcept { return sects.data(); }
    const ProfSect* end() const noexcept { return sects.data() + count; }
    double Dist() const noexcept;
};

// Neither allocates. Mind that a deceleration names its end speed first.
Ramp ecmProf_BuildAccSects(uint8_t type, double vFrom, double vTo, double acc, float r, int16_t dir) noexcept;
Ramp ecmProf_BuildDecSects(uint8_t type, double vEnd, double vStart, double dec, float r,
                           int16_t dir) noexcept;

// Append a ramp and give the distance of the sections for which there was memory.
double ecmProf_AddAccSects(ProfSectList& list, uint8_t type, double vFrom, double vTo, double acc, float r,
                           int16_t dir) noexcept;
double ecmProf_AddDecSects(ProfSectList& list, uint8_t type, double vEnd, double vStart, double dec, float r,
                           int16_t dir) noexcept;

// For a stop inside the cycle: overwrites the last sections with a deceleration, puts the cursor on the first
// of them and gives their distance, without touching the heap. 0, and nothing changed, when the list is too
// short.
double ecmProf_ReplaceWithDecSects(ProfSectList& list, uint8_t type, double vEnd, double vStart, double dec,
                                   float r, int16_t dir) noexcept;

// So many cycles at the speed v, or kEndlessCycles.
ProfSect ecmProf_BuildConstSect(double v, int16_t dir, int64_t cycles) noexcept;

// Appends so many seconds at the speed v, or an endless section for a negative time. False for no time at all
// and without memory.
bool ecmProf_AddConstSect(ProfSectList& list, double v, int16_t dir, double seconds) noexcept;

// The distance of a ramp from the cycle in which it passes the speed vx to its end.
double ecmProf_AccDistToSpeed(uint8_t type, double vFrom, double vTo, double acc, float r,
                              double vx) noexcept;
double ecmProf_DecDistToSpeed(uint8_t type, double vEnd, double vStart, double dec, float r,
                              double vx) noexcept;

// The same for a ramp from the speed a to the speed b, whichever is higher.
double ecmProf_StageDist(uint8_t type, double a, double b, double rate, float r, double vx) noexcept;

// Whether the cursor is inside a deceleration that nothing follows. (An axis that is stopping is in its final
// deceleration too, and one whose job is done is not: the caller knows those.)
bool ecmProf_IsInFinalDecel(const ProfSectList& list) noexcept;

} // namespace ravo
