/*
 * Computes whole powers by repeated squaring, and builds the tolerant comparisons on one scaled
 * difference. The first operand picks the divisor, so swapping the operands can change an answer.
 */
#include "motion/fuzzy_math.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ravo
{
namespace
{

template <class Real>
Real WholePower(Real x, int32_t n)
{
    Real result = 1;
    // Negating as unsigned keeps INT32_MIN defined. For n = 5, binary 101, the result takes x and
    // then x to the 4th.
    for (uint32_t bits = n < 0 ? 0U - static_cast<uint32_t>(n) : static_cast<uint32_t>(n); bits != 0;
         bits >>= 1)
    {
        if ((bits & 1) != 0)
            result *= x;
        x *= x;
    }
    return n < 0 ? 1 / result : result;
}

double ScaledDifference(double a, double b)
{
    // Ten to the 309 digits of the largest doubles would be infinite, and make them equal to everything.
    constexpr int32_t kMaxExponent = std::numeric_limits<double>::max_exponent10;
    // With a = 250 the divisor is 1000, so differences below 0.0001 count as zero; a negative `a`
    // has no digits and stays unscaled.
    return (a - b) / ecmMath_PowI(10, std::min<int32_t>(ecmMath_IntDigits(a), kMaxExponent));
}

} // namespace

uint16_t ecmMath_IntDigits(double x) noexcept
{
    uint16_t digits = 0;
    for (; x >= 1.0 && std::isfinite(x); x *= 0.1)
        ++digits;
    return digits;
}

double ecmMath_PowI(double x, int32_t n) noexcept
{
    return WholePower(x, n);
}

float ecmMath_PowF(float x, int32_t n) noexcept
{
    return WholePower(x, n);
}

bool ecmMath_FuzzyEq(double a, double b) noexcept
{
    return IsNearZero(IsNearZero(a) ? b : ScaledDifference(a, b));
}

bool ecmMath_FuzzyGt(double a, double b) noexcept
{
    return ScaledDifference(a, b) >= kEpsilon;
}

bool ecmMath_FuzzyCmp1(double a, double b) noexcept
{
    return ScaledDifference(a, b) <= -kEpsilon;
}

bool ecmMath_FuzzyCmp2(double a, double b) noexcept
{
    // 2500 against 2500.00005 fails here, though ecmMath_FuzzyEq accepts it.
    return IsNearZero(a - b) || ecmMath_FuzzyGt(a, b);
}

bool ecmMath_FuzzyCmp3(double a, double b) noexcept
{
    return IsNearZero(a - b) || ecmMath_FuzzyCmp1(a, b);
}

} // namespace ravo
