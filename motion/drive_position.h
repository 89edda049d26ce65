// The position of a drive, in counts. Under MotionLock(); errors as in drive_objects.h.
//
//     extended actual   the drive's 32-bit position, widened by counting its wraps
//     drive command     its 32-bit target, widened likewise
//     actual position   extended actual + nActOffset, through the inverse compensation
//     command position  drive command + nCmdOffset, through the inverse compensation
//
// User units are counts divided by fPosScale.
#pragma once

#include "common/result.h"
#include "motion/drive_table.h"

#include <algorithm>
#include <cstdint>

namespace ravo
{

class DriveView;

// Drops the fraction toward zero. A value a hair short of a whole count is that count: 1.001 * 1000 comes out
// as 1000.9999999999999, and the axis must not end one count off. Saturates far beyond any position.
inline int64_t ToCounts(double counts) noexcept
{
    constexpr double kHair = 1e-3;
    constexpr double kLimit = 1e18;
    if (counts >= 0)
        return static_cast<int64_t>(std::min(counts + kHair, kLimit));
    return counts < 0 ? static_cast<int64_t>(std::max(counts - kHair, -kLimit)) : 0;
}

// A scale of 0 stands for 1 in both directions.
inline double ToUser(double counts, double scale) noexcept
{
    return scale != 0 ? counts / scale : counts;
}

inline int64_t ToCounts(double user, double scale) noexcept
{
    return ToCounts(scale != 0 ? user * scale : user);
}

// Samples the drive's position. Once per cycle, for a bound axis.
void AxisPdo_UpdateActualPosition(int32_t net, uint32_t axis) noexcept;

// `raw` skips the compensation.
Result<int64_t> AxisPdo_ExtendedPosition(int32_t net, uint32_t axis) noexcept;
Result<int64_t> AxisPdo_GetActualPosition(int32_t net, uint32_t axis, bool raw = false) noexcept;
// Of a drive that is known to be bound.
int64_t AxisPdo_ActualPositionOf(const DriveView& drive) noexcept;
Result<double> AxisPdo_GetActualPositionUser(int32_t net, uint32_t axis, bool raw = false) noexcept;

// The drive command.
Result<int64_t> AxisPdo_GetCommandPosition(int32_t net, uint32_t axis) noexcept;
int32_t AxisPdo_SetTargetPositionWide(int32_t net, uint32_t axis, int64_t counts) noexcept;

// The command position.
Result<int64_t> AxisPdo_GetCommandPositionComp(int32_t net, uint32_t axis) noexcept;
Result<double> AxisPdo_GetCommandPositionUser(int32_t net, uint32_t axis) noexcept;
int32_t AxisPdo_SetCommandPosition(int32_t net, uint32_t axis, int64_t counts) noexcept;
int32_t AxisPdo_SetCommandPositionUser(int32_t net, uint32_t axis, double user) noexcept;

// Puts the drive command and the axis's command position on the actual position.
int32_t AxisPdo_SyncCommandToActual(int32_t net, uint32_t axis) noexcept;

// Makes the present position read `user`, the axis's fCmdPos included. It writes nothing to the drive.
int32_t AxisPdo_SetPosition(int32_t net, uint32_t axis, double user) noexcept;

// From a commanded position to the drive's, and back. Beyond the table the nearest point's offset holds.
int64_t AxisPdo_CompensateForward(int32_t net, uint32_t axis, int64_t counts) noexcept;
int64_t AxisPdo_CompensateInverse(int32_t net, uint32_t axis, int64_t counts) noexcept;

// These two wait for an SDO transfer, so their caller must NOT hold MotionLock(). RAVO_ERR_SDO_READ when the
// drive does not tell its position demand; nothing is changed then.
Result<int32_t> AxisPdo_ReadPositionDemandSdo(int32_t net, uint32_t axis) noexcept;
int32_t AxisPdo_SyncCommandToDemand(int32_t net, uint32_t axis) noexcept;

} // namespace ravo
