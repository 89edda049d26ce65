#include "motion/speed_pattern.h"

#include <cmath>

namespace ravo
{

bool IsRunnablePattern(const SpdPatt& patt) noexcept
{
    const auto isSpeed = [](double v) { return v >= 0 && v <= kMaxSpeed; };
    const auto isRate = [](double rate) { return rate >= 0 && std::isfinite(rate); };
    return patt.VWork > 0 && isSpeed(patt.VIni) && isSpeed(patt.VWork) && isSpeed(patt.VEnd) &&
           isRate(patt.Acc) && isRate(patt.Dec);
}

} // namespace ravo
