// Comparisons with a tolerance, and whole powers that give the same bits on every system.
//
// The comparisons work on the scaled difference: a - b, divided by ten to the number of digits that `a` has
// before the point. So only the first operand sets the tolerance, and only from 1.0 upwards.
#pragma once

#include <cstdint>

namespace ravo
{

// Distances, speeds, rates and times below this count as zero.
constexpr double kEpsilon = 1e-7;

constexpr bool IsNearZero(double x) noexcept
{
    return x > -kEpsilon && x < kEpsilon;
}

// The number of digits before the point; 0 below 1.0, and for what is not finite.
uint16_t ecmMath_IntDigits(double x) noexcept;

double ecmMath_PowI(double x, int32_t n) noexcept;
float ecmMath_PowF(float x, int32_t n) noexcept;

bool ecmMath_FuzzyEq(double a, double b) noexcept;
bool ecmMath_FuzzyGt(double a, double b) noexcept;   // clearly greater
bool ecmMath_FuzzyCmp1(double a, double b) noexcept; // clearly less
bool ecmMath_FuzzyCmp2(double a, double b) noexcept; // clearly greater, or within kEpsilon unscaled
bool ecmMath_FuzzyCmp3(double a, double b) noexcept; // clearly less, or within kEpsilon unscaled

} // namespace ravo
