// A section of a speed profile: one polynomial that lasts a whole number of motion cycles. The executor steps
// a section with ecmProf_SectDistCycles(sect, nElapsed - 1, nElapsed, dt, true, &v).
#pragma once

#include <cstdint>

namespace ravo
{

enum class SectType : int16_t
{
    LinearAcc = 0,
    LinearDec = 1,
    AccRising = 2, // the three parts of an S-curve acceleration
    AccConstant = 3,
    AccFalling = 4,
    DecFirst = 5, // and of an S-curve deceleration
    DecConstant = 6,
    DecLast = 7,
    ConstantSpeed = 8
};

constexpr int64_t kEndlessCycles = -1;
constexpr double kEndlessDist = 1e18;

// No section and no move lasts longer: 34 years of 1 ms cycles.
constexpr int64_t kMaxCycles = int64_t{1} << 40;

struct ProfSect
{
    double fJerk = 0;
    double fVel0 = 0; // speed at the start, as a magnitude
    double fAcc0 = 0; // acceleration at the start, negative while slowing down
    double fDist = 0; // what the polynomial covers, as a magnitude
    double fCorr = 0; // spread over the section on top of fDist, so that a move adds up to its distance
    int64_t nCycles = 0;
    int64_t nElapsed = 0; // 64 bits, since a conveyor jogs for more than the 24 days that 32 would count
    int16_t nDir = 1;     // +1 or -1: the sign of every distance and velocity
    SectType nType = SectType::ConstantSpeed;
};

// A duration as the nearest number of whole cycles, from 0 to kMaxCycles.
int64_t ecmProf_Cycles(double seconds) noexcept;

// The signed distance between two times counted from the start of the section, and the signed velocity at the
// second. A section never runs against its direction: where its polynomial would, both are 0. So running a
// section beyond its end need not bring an axis any further.
double ecmProf_SectDist(const ProfSect& sect, double ta, double tb, bool corr,
                        double* vOut = nullptr) noexcept;

// The same between two cycles. For `to` below 1 it gives 0 and leaves *vOut alone.
double ecmProf_SectDistCycles(const ProfSect& sect, int64_t from, int64_t to, double dt, bool corr,
                              double* vOut = nullptr) noexcept;

// These two give a magnitude without correction and store it in fDist. An endless section has no full
// distance: it gives 0 and keeps its fDist.
double ecmProf_SectDistStore(ProfSect& sect, int64_t from, int64_t to, double dt) noexcept;
double ecmProf_SectFullDist(ProfSect& sect, double dt) noexcept;

// The time at which a ramp section passes the speed vx.
double ecmProf_TimeToSpeed(const ProfSect& sect, double vx) noexcept;

// The acceleration that covers s in the time t from the speed vFrom; 0 for no time.
double ecmProf_AccelForDist(double vFrom, double t, double s) noexcept;

} // namespace ravo
